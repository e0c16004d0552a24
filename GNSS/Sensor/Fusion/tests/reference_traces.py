#!/usr/bin/env python3
"""Expected values of the golden-trace tests, from a second implementation of the three algorithms
that shares no code and no formula layout with the library's: derivatives come from dual numbers
instead of hand-expanded Jacobians, rotations from quaternion products, and the normal matrices are
inverted by Gauss-Jordan elimination. Prints the tables that the tests hold:

    python3 reference_traces.py
"""
import math
import struct


class Dual:
    """a + b·ε with ε² = 0: evaluating a polynomial on it gives its value and its exact derivative."""

    def __init__(self, a, b=0.0):
        self.a, self.b = a, b

    def __add__(self, o):
        o = o if isinstance(o, Dual) else Dual(o)
        return Dual(self.a + o.a, self.b + o.b)

    __radd__ = __add__

    def __sub__(self, o):
        o = o if isinstance(o, Dual) else Dual(o)
        return Dual(self.a - o.a, self.b - o.b)

    def __rsub__(self, o):
        return Dual(o) - self

    def __mul__(self, o):
        o = o if isinstance(o, Dual) else Dual(o)
        return Dual(self.a * o.a, self.a * o.b + self.b * o.a)

    __rmul__ = __mul__

    def __neg__(self):
        return Dual(-self.a, -self.b)


def gradient(fn, x):
    return [fn([Dual(x[i], 1.0 if i == j else 0.0) for i in range(len(x))]).b for j in range(len(x))]


def inverse(a):
    n = len(a)
    m = [row[:] + [1.0 if i == j else 0.0 for j in range(n)] for i, row in enumerate(a)]
    for c in range(n):
        pivot = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[pivot] = m[pivot], m[c]
        m[c] = [v / m[c][c] for v in m[c]]
        for r in range(n):
            if r != c:
                m[r] = [v - m[r][c] * w for v, w in zip(m[r], m[c])]
    return [row[n:] for row in m]


def normal_step(rows, weights, residuals):
    """Gauss-Newton: the step (JᵀWJ)⁻¹·JᵀW·r and the inverse normal matrix."""
    k = len(rows[0])
    n = [[sum(w * row[a] * row[b] for row, w in zip(rows, weights)) for b in range(k)] for a in range(k)]
    ni = inverse(n)
    g = [sum(row[a] * w * r for row, w, r in zip(rows, weights, residuals)) for a in range(k)]
    return [sum(ni[a][b] * g[b] for b in range(k)) for a in range(k)], ni


def unit(v):
    n = math.sqrt(sum(x * x for x in v))
    return [x / n for x in v]


def qmul(a, b):
    return (a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
            a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
            a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
            a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0])


def conj(q):
    return (q[0], -q[1], -q[2], -q[3])


def rotate(q, v):
    return qmul(qmul(q, (0.0, v[0], v[1], v[2])), conj(q))[1:]


def axis_angle(axis, angle):
    s = math.sin(angle / 2) / math.sqrt(sum(x * x for x in axis))
    return (math.cos(angle / 2), axis[0] * s, axis[1] * s, axis[2] * s)


def row(values):
    return '{' + ', '.join('%.17g' % v for v in values) + '},'


# Sphere fit: r = |L·s + b|² − 1, each row weighted by the inverse variance its readings give it.
def sphere_fit(samples):
    n = len(samples)
    low = [min(s[a] for s in samples) for a in range(3)]
    high = [max(s[a] for s in samples) for a in range(3)]
    mean = [sum(s[a] for s in samples) / n for a in range(3)]
    h = [(high[a] - low[a]) * 0.5 for a in range(3)]
    p = [1 / h[0], -mean[0] / h[0], 1 / h[1], 0.0, -mean[1] / h[1], 1 / h[2], 0.0, 0.0, -mean[2] / h[2]]

    def calibrated(p, s):
        a11, b1, a22, a21, b2, a33, a31, a32, b3 = p
        return [a11 * s[0] + b1, a21 * s[0] + a22 * s[1] + b2, a31 * s[0] + a32 * s[1] + a33 * s[2] + b3]

    def residual(p, s):
        c = calibrated(p, s)
        return c[0] * c[0] + c[1] * c[1] + c[2] * c[2] - 1.0

    steps = []
    while not steps or steps[-1] > 1e-10:
        rows = [gradient(lambda x: residual(x, s), p) for s in samples]
        weights = [1.0 / sum(d * d for d in gradient(lambda v: residual(p, v), s[:3])) for s in samples]
        residuals = [residual(p, s) for s in samples]
        delta, ni = normal_step(rows, weights, residuals)
        p = [a - b for a, b in zip(p, delta)]
        steps.append(sum(abs(d) for d in delta))
    return p, steps


def cap_samples(depth):
    """60 readings on the cap within 1.2 rad of +z, their length rippled by depth."""
    golden = math.pi * (3.0 - math.sqrt(5.0))
    samples = []
    for i in range(60):
        c = 1.0 - (1.0 - math.cos(1.2)) * (i + 0.5) / 60
        s = math.sqrt(1.0 - c * c)
        length = 1.0 + depth * math.sin(2.7 * i)
        samples.append([length * s * math.cos(golden * i), length * s * math.sin(golden * i), length * c])
    return samples


# Joint alignment: r_i = a_i · (q ⊗ m_i ⊗ q̄) − d, and |q|² − 1 with a variance of 1e-7.
def sphere_attitudes(n):
    golden = math.pi * (3.0 - math.sqrt(5.0))
    attitudes = []
    for i in range(n):
        z = 1.0 - 2.0 * (i + 0.5) / n
        r = math.sqrt(1.0 - z * z)
        d = (r * math.cos(golden * i), r * math.sin(golden * i), z)
        axis = (-d[1], d[0], 0.0)
        tilt = axis_angle(axis, math.acos(max(-1.0, min(1.0, d[2])))) if math.hypot(d[0], d[1]) > 1e-12 \
            else (1.0, 0.0, 0.0, 0.0)
        attitudes.append(qmul(tilt, axis_angle((0.0, 0.0, 1.0), 0.9 * i)))
    return attitudes


def joint_alignment(accel, mag):
    def residual(p, a, m):
        r = rotate(p[:4], m)
        return a[0] * r[0] + a[1] * r[1] + a[2] * r[2] - p[4]

    p = [1.0, 0.0, 0.0, 0.0, 0.707]
    steps = []
    while not steps or steps[-1] > 1e-10:
        rows, weights, residuals = [], [], []
        for a, m in zip(accel, mag):
            rows.append(gradient(lambda x: residual(x, a, m), p))
            by_reading = gradient(lambda v: residual(p, v[:3], v[3:]), list(a) + list(m))
            weights.append(1.0 / sum(d * d for d in by_reading))
            residuals.append(residual(p, a, m))
        rows.append(gradient(lambda x: x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3], p))
        weights.append(1e7)
        residuals.append(sum(x * x for x in p[:4]) - 1.0)
        delta, ni = normal_step(rows, weights, residuals)
        p = [a - b for a, b in zip(p, delta)]
        steps.append(sum(abs(d) for d in delta))
    return p, [ni[k][k] for k in range(4)], steps


# Orientation filter: one gradient-descent correction of the attitude per step towards gravity and the
# field, with the gyroscope bias and the earth field tracked alongside.
def single(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def predicted_minus_measured(q, bx, bz, a, m):
    """What attitude q predicts the sensors see, Rᵀ·(0, 0, 1) and Rᵀ·(bx, 0, bz), minus the unit
    measurements a, m. R is the rotation matrix in the form that assumes |q| = 1 (its diagonal
    1 − 2(…)), which fixes how the objective changes off the unit sphere, and so its gradient."""
    w, x, y, z = q
    r = [[1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
         [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
         [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)]]
    g = [r[2][k] for k in range(3)]
    b = [bx * r[0][k] + bz * r[2][k] for k in range(3)]
    return [g[k] - a[k] for k in range(3)] + [b[k] - m[k] for k in range(3)]


def filter_step(state, gyro, accel, mag, dt, beta=single(0.08), zeta=single(0.001), smoothing=0.1):
    q, bx, bz = state['filter'], state['bx'], state['bz']
    a, m = unit(accel), unit(mag)
    # Jᵀ·f is the gradient of |f|²/2.
    grad = unit(gradient(lambda x: 0.5 * sum(v * v for v in predicted_minus_measured(x, bx, bz, a, m)), q))
    error = [2 * c for c in qmul(conj(q), grad)[1:]]
    bias = [state['bias'][k] + error[k] * zeta * dt for k in range(3)]
    rate = [0.5 * c for c in qmul(q, (0.0, gyro[0] - bias[0], gyro[1] - bias[1], gyro[2] - bias[2]))]
    q = unit([q[i] + (rate[i] - beta * grad[i]) * dt for i in range(4)])
    h = rotate(q, mag)  # the field before normalisation, in earth axes
    output = unit([smoothing * q[i] + (1 - smoothing) * state['output'][i] for i in range(4)])
    return {'filter': q, 'output': output, 'bias': bias, 'bx': math.hypot(h[0], h[1]), 'bz': h[2]}


FILTER_START = {'filter': [0.8, 0.2, -0.4, 0.4], 'output': [0.7, 0.1, -0.5, 0.5], 'bias': [0.01, -0.02, 0.005],
                'bx': 0.6, 'bz': -0.35}
FILTER_STEPS = [((0.3, -0.2, 0.5), (0.1, 0.2, -0.98), (0.3, 0.1, -0.45), 0.25),
                ((0.5, 0.1, -0.3), (-0.2, 0.3, -0.9), (0.5, -0.2, -0.3), 0.5),
                ((0.0, 0.4, 0.1), (0.05, -0.1, -1.05), (0.2, 0.4, -0.5), 1.0),
                ((1.0, 1.0, 1.0), (0.3, 0.3, -0.9), (0.1, 0.5, -0.4), 0.0),
                ((-0.4, 0.2, 0.2), (0.0, 0.4, -0.95), (0.45, 0.05, -0.35), 0.01),
                ((0.2, -0.5, 0.1), (-0.3, -0.1, -0.9), (0.3, 0.3, -0.6), 0.75),
                ((0.1, 0.1, -0.6), (0.2, -0.3, -1.1), (-0.2, 0.4, -0.4), 0.3),
                ((-0.3, 0.0, 0.4), (-0.1, 0.2, -0.97), (0.35, -0.15, -0.5), 0.6)]


def main():
    for depth in (0.01042, 0.0105):
        p, steps = sphere_fit(cap_samples(depth))
        print('// sphere fit, ripple %g: %d steps, the last three %s' %
              (depth, len(steps), ' '.join('%.2e' % s for s in steps[-3:])))
        print(row(p))

    mounting = axis_angle((0.3, -0.5, 0.8), 10.0 * math.pi / 180.0)
    field = (0.0, 0.5, -math.sqrt(0.75))
    accel, mag = [], []
    for attitude in sphere_attitudes(60):
        accel.append(unit(rotate(conj(attitude), (0.0, 0.0, -1.0))))
        mag.append(unit(rotate(conj(mounting), rotate(conj(attitude), field))))
    p, variances, steps = joint_alignment(accel, mag)
    print('// joint alignment: %d steps to %s' % (len(steps), row(p)))
    print(row(variances))

    print('// orientation filter: filter w x y z, output w x y z, bias x y z, bx, bz after each step')
    state = FILTER_START
    for gyro, a, m, dt in FILTER_STEPS:
        state = filter_step(state, gyro, a, m, dt)
        print(row(state['filter'] + state['output'] + state['bias'] + [state['bx'], state['bz']]))


if __name__ == '__main__':
    main()

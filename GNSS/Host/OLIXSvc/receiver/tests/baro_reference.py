#!/usr/bin/python3
"""An independent reading of the barometric altimeter, run over the synthetic day the C++ test runs.

Prints one line per second: calibration height, vertical speed, drift rate, height variance,
pressure-filter height, calibrated (0/1)."""
import math
import numpy as np


def pressure_height(p):
    return 44330.76923076923 * (1.0 - (p / 101325.0) ** 0.1902632365084836)


def height_pressure(h):
    return 101325.0 * (1.0 - h / 44330.76923076923) ** (1.0 / 0.1902632365084836)


class Kalman:
    def __init__(self, F, Q, P0):
        self.F, self.Q, self.P0 = np.array(F), np.array(Q), np.array(P0)
        self.reset()

    def reset(self):
        self.x = np.zeros(len(self.F))
        self.P = self.P0.copy()
        self.on = False

    def start(self, z):
        self.x = np.zeros(len(self.F))
        self.x[0] = z
        self.on = True

    def predict(self):
        if self.on:
            self.x = self.F @ self.x
            self.P = self.F @ self.P @ self.F.T + self.Q

    def update(self, H, z, r):
        H = np.array(H, dtype=float)
        S = H @ self.P @ H + r
        K = self.P @ H / S
        self.x = self.x + K * (z - H @ self.x)
        self.P = self.P - np.outer(K, H @ self.P)


e = math.exp
calib = Kalman([[1, 1, 0], [0, 1, 0], [0, 0, e(-0.00025)]],
               [[0.0021333333333333334, 0.0032, 0], [0.0032, 0.0064, 0], [0, 0, (1 - e(-0.0005)) * 3.6e-9]],
               [[10000.0, 0.01, 0.01], [0.01, 10.0, 0.001], [0.01, 0.001, 0.0001]])
c = (1 - e(-0.1)) * 10
press = Kalman([[1, c], [0, e(-0.1)]],
               [[((4 * e(-0.1) - e(-0.2) - 3) * 10 + 2) * 0.1, (1 - 2 * e(-0.1) + e(-0.2)) * 0.1],
                [(1 - 2 * e(-0.1) + e(-0.2)) * 0.1, (1 - e(-0.2)) * 0.01]],
               [[1e6, 1.0], [1.0, 1.0]])
untrusted, first, accepted = True, False, 0
snr, pdop, sats = 0.0, 99.0, 0
last_gnss = slow = previous = 0.0


def add_pressure(p):
    global untrusted, first, previous, slow
    calib.predict()
    press.predict()
    hp = pressure_height(p)
    if first:
        if press.on:
            press.update([1, 0], hp, 1.0)
            if calib.on:
                calib.update([0, 1, 1], press.x[0] - previous, 0.06)
        else:
            press.start(hp)
    previous = press.x[0]
    h, v = calib.x[0], calib.x[1]
    if abs(last_gnss - h) > 1.5:
        untrusted = True
    if abs(v) > 0.5:
        if abs(slow - h) > 3.0:
            untrusted = True
            calib.reset()
    else:
        slow = h
    first = True


def add_gnss(h, v):
    global last_gnss, accepted, untrusted
    if not (pdop <= 4.0 and snr >= 40.0 and sats >= 5):
        return
    if calib.on:
        calib.update([1, 0, 0], h, 0.81)
    else:
        calib.start(h)
    calib.update([0, 1, 0], v, 0.04)
    last_gnss = calib.x[0]
    accepted = min(accepted + 1, 5)
    untrusted = False


def calibrated():
    p00 = calib.P[0, 0]
    return (p00 <= 9.0 or (not untrusted and p00 <= 25.0)) and accepted >= 5


for t in range(300):
    # The true height: a slow swell, and a fast climb of 20 m between seconds 200 and 220.
    true_h = 120.0 + 4.0 * math.sin(t / 40.0) + (min(max(t - 200, 0), 20) * 1.0)
    climb = 1.0 if 200 <= t < 220 else 4.0 / 40.0 * math.cos(t / 40.0)
    # Barometric drift of 3 m over the run and a little deterministic noise.
    baro_h = true_h + 0.01 * t + 0.3 * math.sin(t * 12.9898)
    add_pressure(height_pressure(baro_h))
    # Fix quality: poor geometry every 7th second, too few strong satellites every 11th.
    snr = 45.0 if t % 11 else 0.0
    sats = 6 if t % 11 else 4
    pdop = 5.0 if t % 7 == 0 else 1.8
    if pdop < 4.0:
        add_gnss(true_h + 0.5 * math.sin(t * 78.233), climb)
    print("%.17g %.17g %.17g %.17g %.17g %d" % (calib.x[0], calib.x[1], calib.x[2], calib.P[0, 0], press.x[0],
                                              1 if calibrated() else 0))

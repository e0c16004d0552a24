#include "Sensor/Fusion/SymMatrix.h"

#include <algorithm>

namespace motionfit {

SymMatrix::SymMatrix(int capacity, int size)
    : m_size(static_cast<std::int16_t>(size < 1 ? capacity : size)),
      m_data(new double[static_cast<std::size_t>(capacity) * (capacity + 1) / 2]) {
    std::fill_n(m_data.get(), static_cast<std::size_t>(m_size) * (m_size + 1) / 2, 0.0);
}

void SymMatrix::SetNormal(const Matrix& a, const Vector& w) {
    m_size = static_cast<std::int16_t>(a.Cols());
    for (int i = 0; i < m_size; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = 0.0;
            for (int k = 0; k < w.Size(); ++k) sum += a(k, i) * a(k, j) * w[k];
            (*this)(i, j) = sum;
        }
    }
}

void SymMatrix::MultiplyVector(const Vector& x, Vector& y) const {
    for (int i = 0; i < m_size; ++i) {
        double sum = 0.0;
        for (int j = 0; j < m_size; ++j) sum += (*this)(i, j) * x[j];
        y[i] = sum;
    }
}

int SymMatrix::Factorise() {
    SymMatrix& s = *this;
    int negativePivots = 0;
    // A negative pivot is zeroed and counted; a pivot too small to divide by zeroes its column of U.
    auto reciprocal = [&](double& pivot) {
        if (pivot < 0.0) {
            pivot = 0.0;
            ++negativePivots;
            return 0.0;
        }
        return pivot > kTinyPivot ? 1.0 / pivot : 0.0;
    };
    for (int j = m_size - 1; j >= 1; --j) {
        const double alpha = reciprocal(s(j, j));
        for (int k = 0; k < j; ++k) {
            const double beta = s(k, j);
            s(k, j) = alpha * beta;
            for (int i = 0; i <= k; ++i) s(i, k) -= s(i, j) * beta;
        }
    }
    if (m_size > 0) reciprocal(s(0, 0));
    if (negativePivots > 0) return 0;
    m_form = UpperFactor;
    return 1;
}

int SymMatrix::InvertInPlace() {
    if (!Factorise()) return 0;
    SymMatrix& s = *this;
    // V = U⁻¹ in the strict upper cells, E = D⁻¹ on the diagonal, column by column from the last.
    for (int i = m_size - 1; i >= 0; --i) {
        if (s(i, i) < kTinyPivot) return 0;
        s(i, i) = 1.0 / s(i, i);
        for (int j = i - 1; j >= 0; --j) {
            double sum = 0.0;
            for (int k = j + 1; k < i; ++k) sum += s(j, k) * s(k, i);
            s(j, i) = -s(j, i) - sum;
        }
    }
    // S⁻¹ = Vᵀ·E·V; columns from the last and rows upwards read every V and E before overwriting it.
    for (int i = m_size - 1; i >= 1; --i) {
        for (int j = i; j >= 0; --j) {
            double sum = j == i ? s(i, i) : s(j, j) * s(j, i);
            for (int k = 0; k < j; ++k) sum += s(k, j) * s(k, k) * s(k, i);
            s(j, i) = sum;
        }
    }
    m_form = Symmetric;
    return 1;
}

} // namespace motionfit

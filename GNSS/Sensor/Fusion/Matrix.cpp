/*
 * Dense row-major matrix arithmetic over a buffer allocated once by the constructor. Cell (i, j)
 * lives at i·cols + j for whatever cols is current, so SetDims only relabels the buffer and the
 * static products set their result's dimensions before writing.
 */
#include "Sensor/Fusion/Matrix.h"

#include <algorithm>

namespace motionfit {

Matrix::Matrix(int capacityRows, int capacityCols, int rows, int cols)
    : m_rows(static_cast<std::int16_t>(rows < 1 ? capacityRows : rows)),
      m_cols(static_cast<std::int16_t>(cols < 1 ? capacityCols : cols)),
      m_data(new double[static_cast<std::size_t>(capacityRows) * static_cast<std::size_t>(capacityCols)]) {
    // At this point rows × cols equals the full capacity when the defaults are used, so the whole
    // buffer starts at 0.
    Zero();
}

// No data moves: a 3 × 4 matrix relabelled 3 × 3 reads its old index 4, cell (1, 0), as cell (1,
// 1).
void Matrix::SetDims(int rows, int cols) {
    m_rows = static_cast<std::int16_t>(rows);
    m_cols = static_cast<std::int16_t>(cols);
}

void Matrix::Zero() { std::fill_n(m_data.get(), static_cast<std::size_t>(m_rows) * m_cols, 0.0); }

void Matrix::Multiply(const Matrix& a, const Matrix& b, Matrix& c) {
    c.SetDims(a.m_rows, b.m_cols);
    for (int i = 0; i < a.m_rows; ++i) {
        for (int j = 0; j < b.m_cols; ++j) {
            double sum = 0.0;
            for (int k = 0; k < a.m_cols; ++k) sum += a(i, k) * b(k, j);
            c(i, j) = sum;
        }
    }
}

void Matrix::MultiplyVector(const Matrix& a, const Vector& v, Vector& y) {
    // On a size mismatch y keeps its size and values.
    if (v.Size() != a.m_cols) return;
    y.SetSize(a.m_rows);
    for (int i = 0; i < a.m_rows; ++i) {
        double sum = 0.0;
        for (int j = 0; j < a.m_cols; ++j) sum += a(i, j) * v[j];
        y[i] = sum;
    }
}

void Matrix::TransposeScaled(const Matrix& a, const Vector& w, Matrix& t) {
    t.SetDims(a.m_cols, a.m_rows);
    t.Zero();
    for (int i = 0; i < t.m_rows; ++i) {
        // Column j of T is row j of A scaled by w[j]; a 2 × 3 A gives a 3 × 2 T and reads w[0] and
        // w[1].
        for (int j = 0; j < t.m_cols; ++j) t(i, j) = a(j, i) * w[j];
    }
}

} // namespace motionfit

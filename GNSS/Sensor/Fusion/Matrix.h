#pragma once
// A dense matrix of doubles, stored row by row with the current column count as the row stride.
// Dimensions are 16-bit; storage is allocated only by the constructor, and operations that set the
// dimensions of their result reinterpret that storage.
#include "Sensor/Fusion/Vector.h"

namespace motionfit {

class Matrix {
public:
    // rows < 1 means all capacity rows, cols < 1 all capacity columns. The cells in use start at 0.
    Matrix(int capacityRows, int capacityCols, int rows = 0, int cols = 0);
    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;

    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    double& operator()(int i, int j) { return m_data[i * m_cols + j]; }
    double operator()(int i, int j) const { return m_data[i * m_cols + j]; }

    // The caller keeps rows × cols within the capacity.
    void SetDims(int rows, int cols);
    void Zero();

    // C = A·B. The caller guarantees A.cols = B.rows and room in C; C is neither A nor B.
    static void Multiply(const Matrix& a, const Matrix& b, Matrix& c);
    // y = A·v; does nothing when v's size is not A's column count.
    static void MultiplyVector(const Matrix& a, const Vector& v, Vector& y);
    // T = Aᵀ·diag(w); the caller guarantees w.size >= A.rows.
    static void TransposeScaled(const Matrix& a, const Vector& w, Matrix& t);

private:
    std::int16_t m_rows;
    std::int16_t m_cols;
    std::unique_ptr<double[]> m_data;
};

} // namespace motionfit

#pragma once
// A symmetric matrix in packed storage (the lower triangle row by row), which can also hold its own
// U·D·Uᵀ factorisation (U unit upper triangular) while it is being inverted in place.
#include "Sensor/Fusion/Matrix.h"

namespace motionfit {

class SymMatrix {
public:
    enum Form { Symmetric = 1, UpperFactor = 2 };

    // size < 1 means size = capacity. All cells in use start at 0.
    explicit SymMatrix(int capacity, int size = 0);
    SymMatrix(const SymMatrix&) = delete;
    SymMatrix& operator=(const SymMatrix&) = delete;

    int Size() const { return m_size; }
    Form GetForm() const { return m_form; }
    static int PackedIndex(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }
    double& operator()(int i, int j) { return m_data[PackedIndex(i, j)]; }
    double operator()(int i, int j) const { return m_data[PackedIndex(i, j)]; }

    // This = Aᵀ·diag(w)·A over the first w.size rows of A.
    void SetNormal(const Matrix& a, const Vector& w);
    // y = S·x; y must have this size.
    void MultiplyVector(const Vector& x, Vector& y) const;
    // U·D·Uᵀ in place. Returns 0 when a pivot is negative (cells then partly factorised, form unchanged).
    int Factorise();
    // S⁻¹ in place. Returns 0 when the factorisation fails or a pivot is below 1e-300 (the cells are
    // then left partly processed and the object must be abandoned).
    int InvertInPlace();

private:
    static constexpr double kTinyPivot = 1e-300;

    Form m_form = Symmetric;
    std::int16_t m_size;
    std::unique_ptr<double[]> m_data;
};

} // namespace motionfit

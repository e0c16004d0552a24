#pragma once
// The shared step of the weighted least-squares fits: with the Jacobian J of the residuals r and the
// row weights w, p −= (Jᵀ·diag(w)·J)⁻¹·Jᵀ·diag(w)·r. The work space is allocated once per fit.
#include "Sensor/Fusion/SymMatrix.h"

namespace motionfit {

class GaussNewtonStep {
public:
    GaussNewtonStep(int parameters, int rows);

    // Returns false when the normal matrix cannot be inverted or the step is not a finite number
    // (data that cannot determine the parameters); p is then not to be used.
    bool Apply(const Matrix& jacobian, const Vector& rowWeight, const Vector& residual, Vector& p);
    // Sum of the absolute values of the last step.
    double Size() const { return m_size; }
    // Diagonal element k of the inverted normal matrix of the last step: the variance of parameter k.
    double Variance(int k) const { return m_normal(k, k); }

private:
    SymMatrix m_normal;
    Matrix m_weightedTranspose;
    Vector m_gradient;
    Vector m_step;
    double m_size = 0.0;
};

} // namespace motionfit

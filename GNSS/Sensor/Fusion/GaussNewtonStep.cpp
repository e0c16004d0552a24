/*
 * Implements GaussNewtonStep::Apply: it forms and inverts the weighted normal matrix, solves the
 * step from the weighted gradient, and subtracts that step from p in place.
 */
#include "Sensor/Fusion/GaussNewtonStep.h"

#include <cmath>

namespace motionfit {

GaussNewtonStep::GaussNewtonStep(int parameters, int rows)
    : m_normal(parameters), m_weightedTranspose(parameters, rows), m_gradient(parameters), m_step(parameters) {}

bool GaussNewtonStep::Apply(const Matrix& jacobian, const Vector& rowWeight, const Vector& residual, Vector& p) {
    m_normal.SetNormal(jacobian, rowWeight);
    // p is left unchanged when the inversion fails.
    if (!m_normal.InvertInPlace()) return false;
    Matrix::TransposeScaled(jacobian, rowWeight, m_weightedTranspose);
    Matrix::MultiplyVector(m_weightedTranspose, residual, m_gradient);
    m_normal.MultiplyVector(m_gradient, m_step);
    p.Subtract(m_step, p);
    m_size = 0.0;
    // The step's size is its L1 norm, which the fit loop compares against its threshold.
    for (int k = 0; k < m_step.Size(); ++k) m_size += std::fabs(m_step[k]);
    // A step that is not a number would end the iteration as if converged.
    return std::isfinite(m_size);
}

} // namespace motionfit

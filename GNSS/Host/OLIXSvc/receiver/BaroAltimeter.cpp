#include "Host/OLIXSvc/receiver/BaroAltimeter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinAverageSnr = 40.0;
constexpr double kMaxPdop = 4.0;
constexpr uint32_t kMinSatellites = 5;
constexpr double kHeightDivergence = 1.5;
constexpr double kCalibratedVariance = 9.0;
constexpr double kTrustedVariance = 25.0;
constexpr uint32_t kMinAcceptedUpdates = 5;
constexpr double kSlowVerticalSpeed = 0.5;
constexpr double kMovingHeightChange = 3.0;

constexpr double kGnssHeightVariance = 0.81;
constexpr double kGnssSpeedVariance = 0.04;
constexpr double kHeightChangeVariance = 0.06;
constexpr double kPressureHeightVariance = 1.0;

CKalmanFilter<3> MakeCalibrationFilter()
{
    const double phi = std::exp(-0.00025);
    const double q22 = (1.0 - std::exp(-0.0005)) * 3.6e-9;
    return CKalmanFilter<3>({{{1, 1, 0}, {0, 1, 0}, {0, 0, phi}}},
        {{{0.0021333333333333334, 0.0032, 0}, {0.0032, 0.0064, 0}, {0, 0, q22}}},
        {{{10000.0, 0.01, 0.01}, {0.01, 10.0, 0.001}, {0.01, 0.001, 0.0001}}});
}

CKalmanFilter<2> MakePressureFilter()
{
    const double phi = std::exp(-0.1), phi2 = std::exp(-0.2);
    const double c = (1.0 - phi) * 10.0;
    const double q00 = ((4.0 * phi - phi2 - 3.0) * 10.0 + 2.0) * 0.1;
    const double q01 = (1.0 - 2.0 * phi + phi2) * 0.1;
    const double q11 = (1.0 - phi2) * 0.01;
    return CKalmanFilter<2>({{{1, c}, {0, phi}}}, {{{q00, q01}, {q01, q11}}}, {{{1000000.0, 1.0}, {1.0, 1.0}}});
}

} // namespace

template <size_t N>
void CKalmanFilter<N>::Initialize(double first)
{
    m_x = Vector{};
    m_x[0] = first;
    m_initialized = true;
}

template <size_t N>
void CKalmanFilter<N>::Reset()
{
    m_x = Vector{};
    m_P = m_P0;
    m_initialized = false;
}

template <size_t N>
void CKalmanFilter<N>::Predict()
{
    if (!m_initialized)
        return;
    Vector x{};
    Matrix fp{}, p{};
    for (size_t i = 0; i < N; ++i)
        for (size_t k = 0; k < N; ++k) {
            x[i] += m_F[i][k] * m_x[k];
            for (size_t j = 0; j < N; ++j)
                fp[i][j] += m_F[i][k] * m_P[k][j];
        }
    for (size_t i = 0; i < N; ++i)
        for (size_t j = 0; j < N; ++j) {
            p[i][j] = m_Q[i][j];
            for (size_t k = 0; k < N; ++k)
                p[i][j] += fp[i][k] * m_F[j][k];
        }
    m_x = x;
    m_P = p;
}

template <size_t N>
void CKalmanFilter<N>::Update(const Vector& h, double z, double r)
{
    Vector ph{}; // P H'
    double innovation = z;
    for (size_t i = 0; i < N; ++i) {
        innovation -= h[i] * m_x[i];
        for (size_t j = 0; j < N; ++j)
            ph[i] += m_P[i][j] * h[j];
    }
    double s = r;
    for (size_t i = 0; i < N; ++i)
        s += h[i] * ph[i];
    Vector gain{};
    for (size_t i = 0; i < N; ++i) {
        gain[i] = ph[i] / s;
        m_x[i] += gain[i] * innovation;
    }
    // P - K (H P), where H P is the transpose of P H' for a symmetric P.
    for (size_t i = 0; i < N; ++i)
        for (size_t j = 0; j < N; ++j)
            m_P[i][j] -= gain[i] * ph[j];
}

template class CKalmanFilter<2>;
template class CKalmanFilter<3>;

double CBaroAltimeter::PressureHeight(double pascal)
{
    return 44330.76923076923 * (1.0 - std::pow(pascal * 9.869232667160129e-6, 0.1902632365084836));
}

CBaroAltimeter::CBaroAltimeter() : m_calibration(MakeCalibrationFilter()), m_pressure(MakePressureFilter()) {}

void CBaroAltimeter::AddPressure(double pascal)
{
    m_calibration.Predict();
    m_pressure.Predict();
    const double height = PressureHeight(pascal);
    if (m_firstSample) {
        // The first height change is taken once the previous height came from a running filter,
        // not from the filter's empty state.
        const bool previousKnown = m_pressure.IsInitialized();
        if (previousKnown)
            m_pressure.Update({1, 0}, height, kPressureHeightVariance);
        else
            m_pressure.Initialize(height);
        if (previousKnown && m_calibration.IsInitialized())
            m_calibration.Update({0, 1, 1}, m_pressure.State()[0] - m_previousPressureHeight, kHeightChangeVariance);
    }
    m_previousPressureHeight = m_pressure.State()[0];

    const double h = m_calibration.State()[0], v = m_calibration.State()[1];
    if (std::fabs(m_lastGnssHeight - h) > kHeightDivergence)
        m_untrusted = 1;
    if (std::fabs(v) > kSlowVerticalSpeed) {
        if (std::fabs(m_slowHeight - h) > kMovingHeightChange) {
            // Moving fast over a large height change: the calibration is lost.
            m_untrusted = 1;
            m_calibration.Reset();
        }
    } else {
        m_slowHeight = h;
    }
    m_firstSample = 1;
}

void CBaroAltimeter::SetFixQuality(float averageSnr, float pdop, uint32_t satellites)
{
    m_averageSnr = averageSnr;
    m_pdop = pdop;
    m_satellites = satellites;
}

void CBaroAltimeter::AddGnssHeight(double height, double verticalSpeed)
{
    if (!(m_pdop <= kMaxPdop) || !(m_averageSnr >= kMinAverageSnr) || m_satellites < kMinSatellites)
        return;
    if (m_calibration.IsInitialized())
        m_calibration.Update({1, 0, 0}, height, kGnssHeightVariance);
    else
        m_calibration.Initialize(height);
    m_calibration.Update({0, 1, 0}, verticalSpeed, kGnssSpeedVariance);
    m_lastGnssHeight = m_calibration.State()[0];
    m_acceptedUpdates = std::min(m_acceptedUpdates + 1, kMinAcceptedUpdates);
    m_untrusted = 0;
}

bool CBaroAltimeter::IsCalibrated() const
{
    const double p00 = m_calibration.Covariance()[0][0];
    return (p00 <= kCalibratedVariance || (!m_untrusted && p00 <= kTrustedVariance))
        && m_acceptedUpdates >= kMinAcceptedUpdates;
}

void CBaroAltimeter::GetCalibratedAltitude(double& height, double& verticalSpeed, float& variance) const
{
    const double p00 = m_calibration.Covariance()[0][0];
    height = m_calibration.State()[0];
    verticalSpeed = m_calibration.State()[1];
    variance = static_cast<float>(p00 >= kCalibratedVariance && !m_untrusted ? kCalibratedVariance : p00);
}

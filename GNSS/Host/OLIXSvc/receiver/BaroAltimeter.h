#pragma once
// The barometric altimeter: each pressure sample (one a second) becomes a standard-atmosphere height,
// smoothed by a small Kalman filter; a second filter calibrates the barometric height against good
// GNSS fixes and carries the barometer's slow drift. Once five good fixes were taken and the height
// variance is small, the calibrated height can aid the module. One thread uses it; no allocation
// after construction.
#include <array>
#include <cstddef>
#include <cstdint>

// A linear Kalman filter of N states with a fixed transition, process noise and initial covariance.
template <size_t N>
class CKalmanFilter {
public:
    using Vector = std::array<double, N>;
    using Matrix = std::array<Vector, N>;

    CKalmanFilter(const Matrix& transition, const Matrix& noise, const Matrix& initialCovariance)
        : m_F(transition), m_Q(noise), m_P0(initialCovariance), m_P(initialCovariance)
    {
    }

    bool IsInitialized() const { return m_initialized; }
    // Starts the filter with the first state at `first`, the others 0.
    void Initialize(double first);
    void Reset();
    // x := F x, P := F P F' + Q; nothing while not initialized.
    void Predict();
    // The measurement z of H x with variance r.
    void Update(const Vector& h, double z, double r);

    const Vector& State() const { return m_x; }
    const Matrix& Covariance() const { return m_P; }

private:
    Matrix m_F, m_Q, m_P0, m_P;
    Vector m_x{};
    bool m_initialized = false;
};

class CBaroAltimeter {
public:
    // Heights of a standard atmosphere: 0 m at 101325 Pa.
    static double PressureHeight(double pascal);

    CBaroAltimeter();

    void AddPressure(double pascal);
    // The quality of the last fix, which decides whether its height may calibrate the barometer.
    void SetFixQuality(float averageSnr, float pdop, uint32_t satellites);
    void AddGnssHeight(double height, double verticalSpeed);
    bool IsCalibrated() const;
    // The calibrated height, vertical speed and height variance.
    void GetCalibratedAltitude(double& height, double& verticalSpeed, float& variance) const;

    const CKalmanFilter<3>& Calibration() const { return m_calibration; }
    const CKalmanFilter<2>& Pressure() const { return m_pressure; }
    bool IsUntrusted() const { return m_untrusted != 0; }
    uint32_t AcceptedUpdates() const { return m_acceptedUpdates; }

private:
    CKalmanFilter<3> m_calibration; // height, vertical speed, barometric drift rate
    CKalmanFilter<2> m_pressure;    // barometric height, barometric vertical speed
    uint8_t m_untrusted = 1;
    uint8_t m_firstSample = 0;
    uint32_t m_acceptedUpdates = 0;
    float m_averageSnr = 0.0f;
    float m_pdop = 99.0f;
    uint32_t m_satellites = 0;
    double m_lastGnssHeight = 0.0;
    double m_slowHeight = 0.0;
    double m_previousPressureHeight = 0.0;
};

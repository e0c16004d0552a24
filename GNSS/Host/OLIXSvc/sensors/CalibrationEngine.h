#pragma once
// Loads the calibration that the store composes for the board temperature and rangefinder state into
// Motionfit, and runs one sensor sample through it: orientation, then the calibrated accelerometer,
// magnetometer and gyroscope.
#include "Host/OLIXSvc/sensors/CalibrationStore.h"
#include "Sensor/Fusion/Motionfit.h"

#include <array>
#include <cstdint>

class CCalibrationEngine {
public:
    using Quaternion = std::array<double, 4>; // w, x, y, z
    using Model = std::array<double, 9>;

    // Reads SENSOR_USE_GYRO; the store scans the calibration folder.
    CCalibrationEngine();
    virtual ~CCalibrationEngine() = default;
    CCalibrationEngine(const CCalibrationEngine&) = delete;
    CCalibrationEngine& operator=(const CCalibrationEngine&) = delete;

    // Selects the calibration for temperature `t` and the rangefinder state and loads it. `rescan`
    // re-reads the folder and starts Motionfit afresh; `factory` (the board's 324-byte record, or
    // null) joins the store first. A factory record that is short or holds non-numbers is refused
    // with a log line. Returns 1 when the accelerometer model is trusted for `t`.
    uint8_t ApplyCalibration(float t, uint8_t rangefinderOn, bool rescan, const uint8_t* factory, uint32_t size);
    // The second alignment quaternion (from the board's alignment table); loaded at once.
    void SetSecondAlignment(const Quaternion& q);

    // Board-axis readings of one sample at `timeMs`. Outputs (x, y, z, 0; the dip in the first float)
    // are written as far as the chain succeeds; an absent output ends the chain. Returns the result
    // of the last Motionfit call made.
    int ProcessSample(int64_t timeMs, const float accel[3], const float mag[3], const float gyro[3],
                      float* rotation, float* acceleration, float* field, float* rate, float* dip);

    const CCalibrationStore& Store() const { return m_store; }
    const CalibrationRecord& Selected() const { return *m_selected; }
    float ReferenceDip() const { return m_referenceDip; }
    uint8_t RangefinderCompensated() const { return m_rangefinderCompensated; }

private:
    void LoadMotionfit(bool fresh);

    Quaternion m_magAlignment{1, 0, 0, 0};
    Quaternion m_gyroAlignment{1, 0, 0, 0};
    Quaternion m_boardAlignment{1, 0, 0, 0};
    Quaternion m_secondAlignment{1, 0, 0, 0};
    Quaternion m_thirdAlignment{1, 0, 0, 0};
    Model m_magModel{};
    Model m_accelModel{};
    Model m_gyroModel{};
    double m_dip = 0;
    SensorSample m_accelIn{};
    SensorSample m_magIn{};
    SensorSample m_gyroIn{};
    SensorSample m_noGyro{};
    SensorSample m_accelOut{};
    SensorSample m_magOut{};
    SensorSample m_gyroOut{};
    uint8_t m_useGyro = 1;
    const CalibrationRecord* m_selected = nullptr;
    float m_referenceDip = 0;
    CCalibrationStore m_store;
    uint8_t m_rangefinderCompensated = 0;
};

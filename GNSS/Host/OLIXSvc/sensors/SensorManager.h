#pragma once
// Turns the sensor board's samples and the rangefinder's measurements into sensor events for the
// client processes of Senslink: per sample the raw readings, then (once a factory calibration is held)
// the orientation, the calibrated accelerometer, magnetometer and gyroscope and the magnetic dip, each
// graded for accuracy. The calibration is selected again when the board temperature or the rangefinder
// state changes. The two host threads call in; one lock keeps the engine and Motionfit consistent.
#include "Host/OLIXSvc/module-protocol/DevicePayloads.h"
#include "Host/OLIXSvc/sensors/CalibrationEngine.h"
#include "Host/OLIXSvc/sensors/DebounceFilter.h"
#include "Platform/Library.h"

#include <cstdint>
#include <mutex>

class CSensorManager {
public:
    using ServerInitFunction = void (*)();
    using ServerDeinitFunction = int32_t (*)();
    using ServerAddDataFunction = void (*)(int32_t sensor, int64_t timeMs, const float* values, int32_t count,
                                           int32_t accuracy);

    // Binds "Senslink.dll" and starts its server only when its three server calls all resolve;
    // otherwise no event is posted, and calibration runs all the same.
    CSensorManager();
    // Posts every event to `addData` instead of a loaded library.
    explicit CSensorManager(ServerAddDataFunction addData);
    // Motionfit's state is released, then the server is ended and the library unloaded.
    ~CSensorManager();
    CSensorManager(const CSensorManager&) = delete;
    CSensorManager& operator=(const CSensorManager&) = delete;

    // Selects the calibration for 21 degrees; a factory record (the board's 324 bytes) is taken in
    // with a fresh scan of the stored files. Returns 1 when the selection is trusted.
    uint8_t LoadCalibration(const uint8_t* factory, uint32_t size);
    // Floats 21 to 24 of the board's alignment table (at least 128 bytes) as the second alignment; a
    // table whose quaternion is not numbers is refused with a log line.
    void ApplyAlignmentTable(const uint8_t* table, uint32_t size);
    // The rangefinder is measuring (non-zero) or not; the calibration is selected again.
    void SetLaserState(uint8_t on);
    // Every sample of one decoded data packet, all at `timeMs`. Returns 0.
    int HandleSensorData(int64_t timeMs, const SensorDataRecord& record);
    // One range event; a negative range is "no measurement".
    void HandleRangeData(int64_t timeMs, float range, float second);

    bool ProcessingEnabled();
    uint8_t LaserState();

    static constexpr float kGravity = 9.80665f;

private:
    void ProcessSample(const SensorBoardSample& sample);
    // The sample's grades; the calibration is selected again when due.
    void Grade(float temperature);
    void Post(int64_t timeMs, int32_t sensor, const float* values, int32_t count, int32_t accuracy);
    void EnableWhenFactoryHeld();

    int64_t m_sampleTime = 0;
    float m_rawAccel[4] = {};
    float m_rawMag[4] = {};
    float m_rawGyro[4] = {}; // x, y, z, board temperature in degrees
    float m_rotation[4] = {};
    float m_acceleration[4] = {};
    float m_field[4] = {};
    float m_rate[4] = {};
    float m_dip[4] = {}; // dip, reference dip, calibrated magnetometer length, field strength
    CCalibrationEngine m_engine;
    uint8_t m_processingEnabled = 0;
    uint32_t m_levelCount = 0;
    DebounceFilter<int32_t> m_autoCalFilter{1, 0, 100};
    DebounceFilter<int32_t> m_rotationAccuracy{1, 0, 25};
    DebounceFilter<int32_t> m_temperatureAccuracy{1, 0, 25};
    DebounceFilter<int32_t> m_fieldAccuracy{1, 0, 25};
    DebounceFilter<float> m_temperatureFilter{21.0f, 3.0f, 25};
    uint8_t m_interpolationValid = 0;
    uint8_t m_laserState = 0;
    uint8_t m_appliedLaserState = 0;
    uint32_t m_nonFiniteSensors = 0; // bit n: sensor n's last event was skipped for a value not a number
    plat::Library m_Senslink;
    ServerDeinitFunction m_ServerDeinit = nullptr;
    ServerAddDataFunction m_ServerAddData = nullptr;
    std::mutex m_lock;
};

/*
 * Turns board samples into sensor events: each sample is posted raw, and once a factory
 * calibration is held it also passes through the calibration engine, is graded, and is posted as
 * rotation, acceleration, dip, field and rate. Posting goes through ServerAddData from
 * Senslink.dll. One mutex guards the engine and filters in each public method, and the
 * auto-calibration grade is kept in the calibration registry across runs.
 */
#include "Host/OLIXSvc/sensors/SensorManager.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/sensors/CalibrationRegistry.h"
#include "Sensor/Senslink/Senslink.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// Temperature used when a load or a laser change applies calibration; graded samples re-apply at
// the filtered board temperature.
constexpr float kCalibrationTemperature = 21.0f;
constexpr const char* kAutoCalValue = "AutoCal";

float Length(const float v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

int32_t MagnetometerGrade(float length)
{
    const float d = std::fabs(1.0f - length);
    return d < 0.03f ? 3 : d < 0.06f ? 2 : d < 0.1f ? 1 : 0;
}

// An error of 0.1 lies between 0.0524 and 0.14 and grades 2.
int32_t DipGrade(float error)
{
    return error < 0.0524f ? 3 : error < 0.14f ? 2 : error < 0.262f ? 1 : 0;
}

// A distance of 6 grades 2 with a valid interpolation and 1 without; 10 or more grades 0 either
// way.
int32_t TemperatureGrade(float distance, bool interpolationValid)
{
    const int32_t bonus = interpolationValid ? 1 : 0;
    if (distance < 5.0f)
        return 2 + bonus;
    if (distance < 7.0f)
        return 1 + bonus;
    if (distance < 10.0f)
        return bonus;
    return 0;
}

} // namespace

CSensorManager::CSensorManager()
{
    if (m_Senslink.Load("Senslink.dll")) {
        auto serverInit = m_Senslink.Find<void()>("ServerInit");
        auto serverDeinit = m_Senslink.Find<int32_t()>("ServerDeinit");
        auto serverAddData =
            m_Senslink.Find<void(int32_t, int64_t, const float*, int32_t, int32_t)>("ServerAddData");
        // ServerInit runs only when all three entry points are found; otherwise the library is
        // unloaded and Post drops every event.
        if (serverInit && serverDeinit && serverAddData) {
            serverInit();
            m_ServerDeinit = serverDeinit;
            m_ServerAddData = serverAddData;
        } else {
            m_Senslink.Unload();
        }
    }
    uint32_t autoCal = 0;
    // A stored grade seeds the filter's value from the last run.
    if (CalRegValueExists(kAutoCalValue) && CalRegReadValue(kAutoCalValue, &autoCal, sizeof autoCal))
        m_autoCalFilter.value = static_cast<int32_t>(autoCal);
}

// Loads no library, so the destructor has no ServerDeinit to call.
CSensorManager::CSensorManager(ServerAddDataFunction addData) : m_ServerAddData(addData) {}

CSensorManager::~CSensorManager()
{
    ReleaseWrapper();
    // ServerDeinit runs while the library is still loaded.
    if (m_ServerDeinit)
        (void)m_ServerDeinit();
    m_Senslink.Unload();
}

uint8_t CSensorManager::LoadCalibration(const uint8_t* factory, uint32_t size)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const uint8_t valid =
        m_engine.ApplyCalibration(kCalibrationTemperature, m_laserState, factory != nullptr, factory, size);
    EnableWhenFactoryHeld();
    return valid;
}

void CSensorManager::ApplyAlignmentTable(const uint8_t* table, uint32_t size)
{
    constexpr uint32_t kMinimumSize = 128;
    constexpr size_t kFirstFloat = 21;
    if (!table || size < kMinimumSize)
        return;
    float q[4];
    // The four floats span bytes 84 to 100, inside the 128-byte minimum; memcpy reads them
    // whatever the table's alignment.
    std::memcpy(q, table + kFirstFloat * sizeof(float), sizeof q);
    if (!std::all_of(std::begin(q), std::end(q), [](float v) { return std::isfinite(v); })) {
        CReporter::LogError("CSensorManager::ApplyAlignmentTable - alignment table refused (%u bytes)",
                            static_cast<unsigned>(size));
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_engine.SetSecondAlignment({q[0], q[1], q[2], q[3]});
}

void CSensorManager::SetLaserState(uint8_t on)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Applied at the fixed temperature now; the next graded sample sees this state differ from the
    // applied one and re-applies at the filtered temperature.
    m_laserState = on;
    (void)m_engine.ApplyCalibration(kCalibrationTemperature, on, false, nullptr, 0);
    EnableWhenFactoryHeld();
}

void CSensorManager::EnableWhenFactoryHeld()
{
    // Called with m_lock held. Once a factory slot is valid, processing is switched on, and
    // nothing in this file switches it off.
    m_temperatureFilter.pending = 1;
    if (m_engine.Store().IsValid(CCalibrationStore::eSlotFactory))
        m_processingEnabled = 1;
}

bool CSensorManager::ProcessingEnabled()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_processingEnabled != 0;
}

uint8_t CSensorManager::LaserState()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_laserState;
}

int CSensorManager::HandleSensorData(int64_t timeMs, const SensorDataRecord& record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Capped at the record's capacity; every sample of one packet carries the same time.
    const uint16_t count = std::min(record.count, SensorDataRecord::kMaxSamples);
    for (uint16_t i = 0; i < count; ++i) {
        m_sampleTime = timeMs;
        ProcessSample(record.samples[i]);
    }
    return 0;
}

void CSensorManager::ProcessSample(const SensorBoardSample& sample)
{
    for (int axis = 0; axis < 3; ++axis) {
        m_rawAccel[axis] = static_cast<float>(sample.accelerometer[axis]);
        m_rawMag[axis] = static_cast<float>(sample.magnetometer[axis]);
        m_rawGyro[axis] = static_cast<float>(sample.gyroscope[axis]);
    }
    // The fourth gyroscope value carries the temperature, sent in tenths: 253 becomes 25.3.
    m_rawGyro[3] = static_cast<float>(sample.temperature * 0.1);
    // Raw events go out with accuracy 3 before any calibration is held.
    Post(m_sampleTime, SENSOR_RAW_ACCELEROMETER, m_rawAccel, 3, 3);
    Post(m_sampleTime, SENSOR_RAW_MAGNETIC_FIELD, m_rawMag, 3, 3);
    Post(m_sampleTime, SENSOR_RAW_GYROSCOPE, m_rawGyro, 4, 3);
    if (!m_processingEnabled)
        return;

    (void)m_engine.ProcessSample(m_sampleTime, m_rawAccel, m_rawMag, m_rawGyro, m_rotation, m_acceleration, m_field,
                                 m_rate, m_dip);
    m_dip[1] = m_engine.ReferenceDip();
    // Graded before the acceleration is scaled, so the level test sees the engine's unscaled
    // length near 1.
    Grade(m_rawGyro[3]);

    Post(m_sampleTime, SENSOR_ROTATION_VECTOR, m_rotation, 3, m_rotationAccuracy.value);
    for (int axis = 0; axis < 3; ++axis)
        m_acceleration[axis] *= -kGravity;
    Post(m_sampleTime, SENSOR_ACCELEROMETER, m_acceleration, 3, m_temperatureAccuracy.value);

    constexpr float kRawFieldScale = 1.22f;
    // Strength comes from the raw field: raw (100, 0, 0) scales to 122 and gives 12.2. The dip
    // event carries the calibrated length and this strength, and a unit-length field is then
    // rescaled to length 12.2.
    const float scaled[3] = {kRawFieldScale * m_rawMag[0], kRawFieldScale * m_rawMag[1],
                             kRawFieldScale * m_rawMag[2]};
    const float strength = 0.1f * Length(scaled);
    const float length = Length(m_field);
    m_dip[2] = length;
    m_dip[3] = strength;
    Post(m_sampleTime, SENSOR_MAGNETIC_DIP, m_dip, 4, m_fieldAccuracy.value);
    // A field never calibrated has no direction to scale.
    if (length > 0)
        for (int axis = 0; axis < 3; ++axis)
            m_field[axis] *= strength / length;
    Post(m_sampleTime, SENSOR_MAGNETIC_FIELD, m_field, 3, m_fieldAccuracy.value);
    Post(m_sampleTime, SENSOR_GYROSCOPE, m_rate, 3, 3);
}

void CSensorManager::Grade(float temperature)
{
    const int32_t magGrade = MagnetometerGrade(Length(m_field));
    int32_t dipGrade = 3;
    const float accelLength = Length(m_acceleration);
    // The dip error counts only after 25 level samples in a row; until then dip grade 3 leaves the
    // magnetometer grade to decide.
    if (accelLength > 0.98f && accelLength < 1.02f) {
        ++m_levelCount;
        if (m_levelCount >= 25)
            dipGrade = DipGrade(std::fabs(m_dip[0] - m_dip[1]));
    } else {
        m_levelCount = 0;
    }
    int32_t combined = std::min(dipGrade, magGrade);

    m_temperatureFilter.Step(temperature);
    const bool laserChanged = m_laserState != m_appliedLaserState;
    // Re-applies calibration at the filtered temperature on a filter change or on a laser state
    // not yet applied.
    if (m_temperatureFilter.changed || laserChanged) {
        m_interpolationValid = m_engine.ApplyCalibration(m_temperatureFilter.value, m_laserState, false, nullptr, 0);
        CReporter::LogInfo("CSensorManager::HandleSensorData - temp. interp. valid:%s, due to laser change = %s",
                           m_interpolationValid ? "true" : "false", laserChanged ? "true" : "false");
        m_appliedLaserState = m_laserState;
    }
    // With the laser on and no rangefinder compensation, the field grade drops one step, but not
    // below 0.
    if (m_laserState && !m_engine.RangefinderCompensated() && combined > 0)
        --combined;
    m_fieldAccuracy.Step(combined);

    const float distance = std::fabs(temperature - m_engine.Selected().f[CalibrationRecord::kTemperature]);
    m_temperatureAccuracy.Step(TemperatureGrade(distance, m_interpolationValid != 0));

    // Grade 1 only when temperature files exist and temperature accuracy is 3, else 2; a change is
    // written to the registry.
    const int32_t autoCalGrade =
        m_engine.Store().TemperatureFileCount() > 0 ? (m_temperatureAccuracy.value == 3 ? 1 : 2) : 2;
    m_autoCalFilter.Step(autoCalGrade);
    if (m_autoCalFilter.changed) {
        const uint32_t value = static_cast<uint32_t>(m_autoCalFilter.value);
        (void)CalRegWriteValue(kAutoCalValue, &value, sizeof value);
    }
    // The lower of the two; on a tie, the temperature filter is copied.
    m_rotationAccuracy =
        m_fieldAccuracy.value < m_temperatureAccuracy.value ? m_fieldAccuracy : m_temperatureAccuracy;
}

void CSensorManager::HandleRangeData(int64_t timeMs, float range, float second)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A negative range posts an empty event with accuracy 0.
    if (range < 0) {
        const float none[4] = {};
        Post(timeMs, SENSOR_RANGE, none, 0, 0);
        return;
    }
    const float values[4] = {range, second, 0, 0};
    Post(timeMs, SENSOR_RANGE, values, 2, 3);
}

void CSensorManager::Post(int64_t timeMs, int32_t sensor, const float* values, int32_t count, int32_t accuracy)
{
    if (!m_ServerAddData)
        return;
    // One line when a sensor's values stop being numbers, and one more each time after they were again.
    const uint32_t bit = sensor >= 0 && sensor < 32 ? 1u << sensor : 0u;
    if (!std::all_of(values, values + count, [](float v) { return std::isfinite(v); })) {
        if (!(m_nonFiniteSensors & bit))
            CReporter::LogError("CSensorManager - sensor %d event with a value that is not a number skipped", sensor);
        m_nonFiniteSensors |= bit;
        return;
    }
    m_nonFiniteSensors &= ~bit;
    m_ServerAddData(sensor, timeMs, values, count, accuracy);
}

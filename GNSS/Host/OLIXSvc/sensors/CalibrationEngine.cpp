/*
 * Widens the record the store composes into double arrays and loads them into the Motionfit native
 * calls, then runs each sensor sample through those calls. ApplyCalibration sets m_selected and
 * copies its float groups into member arrays whose data pointers LoadMotionfit and
 * SetSecondAlignment pass on. ProcessSample remaps each sample's axes into member SensorSamples
 * and asks for orientation, then calibrated acceleration, field and rate, stopping at the first
 * absent output or zero result.
 */
#include "Host/OLIXSvc/sensors/CalibrationEngine.h"

#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/Reporter.h"

namespace {

// N is 9 for a model and 4 for a quaternion, so `first + N` must stay within the record's 81
// floats.
template <size_t N>
void Widen(const CalibrationRecord& record, size_t first, std::array<double, N>& out)
{
    for (size_t i = 0; i < N; ++i)
        out[i] = record.f[first + i];
}

void Write(const SensorSample& s, float* out)
{
    out[0] = float(s.x);
    out[1] = float(s.y);
    out[2] = float(s.z);
    out[3] = 0;
}

} // namespace

CCalibrationEngine::CCalibrationEngine()
{
    // Points at the store's composed slot so Selected() has a record to return before the first
    // ApplyCalibration.
    m_selected = &m_store.Record(CCalibrationStore::eSlotComposed);
    m_useGyro = CConfigManager::GetInstance()->m_SensorUseGyro.Value() ? 1 : 0;
}

uint8_t CCalibrationEngine::ApplyCalibration(float t, uint8_t rangefinderOn, bool rescan, const uint8_t* factory,
                                             uint32_t size)
{
    if (rescan)
        m_store.Scan();
    if (factory) {
        CalibrationRecord record;
        // FromBytes refuses fewer than 324 bytes and IsSound refuses non-finite interpreted
        // floats; only a record passing both reaches the store.
        if (CalibrationRecord::FromBytes(factory, size, record) && record.IsSound())
            m_store.HoldFactoryRecord(record);
        else
            CReporter::LogError("CCalibrationEngine::ApplyCalibration - factory record refused (%u bytes)",
                                static_cast<unsigned>(size));
    }
    // Sets m_selected, m_referenceDip and m_rangefinderCompensated through its out-parameters; its
    // return goes back to the caller.
    const uint8_t valid = m_store.GetCalibrationComposition(t, rangefinderOn, &m_selected, m_referenceDip,
                                                            m_rangefinderCompensated);
    const CalibrationRecord& r = *m_selected;
    Widen(r, CalibrationRecord::kAccelModel, m_accelModel);
    Widen(r, CalibrationRecord::kGyroModel, m_gyroModel);
    Widen(r, CalibrationRecord::kMagModel, m_magModel);
    Widen(r, CalibrationRecord::kGyroAlignment, m_gyroAlignment);
    Widen(r, CalibrationRecord::kMagAlignment, m_magAlignment);
    Widen(r, CalibrationRecord::kBoardAlignment, m_boardAlignment);
    // Motionfit takes the dip through a double pointer, so the float reference dip is copied into
    // m_dip.
    m_dip = m_referenceDip;
    LoadMotionfit(rescan);
    return valid;
}

void CCalibrationEngine::SetSecondAlignment(const Quaternion& q)
{
    m_secondAlignment = q;
    // The three alignment quaternions go in one call, so the current board and third ones are
    // passed again with the new second.
    SetAlignmentQuaternionsNative(m_boardAlignment.data(), m_secondAlignment.data(), m_thirdAlignment.data());
}

// Only a fresh load releases the wrapper first; the calibration data goes in before the alignment
// quaternions.
void CCalibrationEngine::LoadMotionfit(bool fresh)
{
    if (fresh)
        ReleaseWrapper();
    SetCalibrationDataNative(m_magAlignment.data(), m_gyroAlignment.data(), m_magModel.data(), m_accelModel.data(),
                             m_gyroModel.data(), &m_dip);
    SetAlignmentQuaternionsNative(m_boardAlignment.data(), m_secondAlignment.data(), m_thirdAlignment.data());
}

int CCalibrationEngine::ProcessSample(int64_t timeMs, const float accel[3], const float mag[3], const float gyro[3],
                                      float* rotation, float* acceleration, float* field, float* rate, float* dip)
{
    // Keeps the low 32 bits read as signed: 4294967396 ms (2^32 + 100) gives 100, and 3000000000
    // gives -1294967296.
    const auto time = static_cast<int32_t>(static_cast<uint32_t>(timeMs));
    // Accelerometer and gyroscope are remapped as (y, x, -z) and the magnetometer as (y, -x, z);
    // the inputs are stored even when no rotation is asked for, and then no Motionfit call is
    // made.
    m_accelIn = {double(accel[1]), double(accel[0]), -double(accel[2]), 1.0, time};
    m_magIn = {double(mag[1]), -double(mag[0]), double(mag[2]), 1.0, time};
    m_gyroIn = {double(gyro[1]), double(gyro[0]), -double(gyro[2]), 1.0, time};
    if (!rotation)
        return 0;
    double w, x, y, z, dipAngle;
    // With m_useGyro 0 the zero-initialised m_noGyro goes in place of the gyroscope sample.
    int result = GetOrientationqNative(&m_magIn, &m_accelIn, m_useGyro ? &m_gyroIn : &m_noGyro, &w, &x, &y, &z,
                                       &dipAngle);
    if (!result)
        return result;
    rotation[0] = float(x);
    rotation[1] = float(y);
    rotation[2] = float(z);
    rotation[3] = 0;
    if (dip)
        dip[0] = float(dipAngle);
    // A null output returns the previous call's non-zero result, so the return is always the
    // result of the last call made.
    if (!acceleration || !(result = GetCalibratedAccelNative(&m_accelIn, &m_accelOut)))
        return result;
    Write(m_accelOut, acceleration);
    if (!field || !(result = GetCalibratedAndAlignedMagNative(&m_magIn, &m_magOut)))
        return result;
    Write(m_magOut, field);
    if (!rate || !(result = GetCalibratedAndAlignedGyroNative(&m_gyroIn, &m_gyroOut)))
        return result;
    Write(m_gyroOut, rate);
    return result;
}

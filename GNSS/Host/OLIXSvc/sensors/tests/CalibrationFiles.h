#pragma once
// Calibration records made from known sensor errors, and the folder they are stored in, for the tests.
// A sensor reads raw = M·true + bias with M lower triangular (scale on the diagonal, cross-coupling
// below it); its calibration model is L = M⁻¹ and b = -L·bias, stored as (a11, b1, a22, a21, b2, a33,
// a31, a32, b3).
#include "Host/OLIXSvc/sensors/CalibrationRecord.h"
#include "Host/OLIXSvc/sensors/CalibrationStore.h"

#include "Devices/SensorMotionScenario.h"
#include "support/TempDataRoot.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace olixtest {

// The sensor errors of the virtual sensor board's model; noise is not used here.
using SensorErrors = devices::SensorErrors;

// The calibration model (nine floats) that undoes `e` and reads a true value of length `unit` as 1.
inline std::array<float, 9> ModelFor(const SensorErrors& e, double unit = 1.0)
{
    return devices::CalibrationModelFor(e, unit);
}

// The raw reading of the true vector `v` by a sensor with errors `e`.
inline std::array<double, 3> RawReading(const SensorErrors& e, const std::array<double, 3>& v)
{
    return devices::ReadWithErrors(e, v, nullptr);
}

// Applies the nine-parameter model at `first` of `record` to `raw`.
inline std::array<double, 3> ApplyModel(const CalibrationRecord& record, size_t first, const std::array<double, 3>& raw)
{
    const float* p = &record.f[first];
    return {p[0] * raw[0] + p[1], p[3] * raw[0] + p[2] * raw[1] + p[4],
            p[6] * raw[0] + p[7] * raw[1] + p[5] * raw[2] + p[8]};
}

inline void SetModel(CalibrationRecord& record, size_t first, const std::array<float, 9>& model)
{
    for (size_t i = 0; i < model.size(); ++i)
        record.f[first + i] = model[i];
}

// A temperature calibration file's record: accelerometer errors at `temperature`, a magnetometer
// calibration with its alignment and reference dip.
inline CalibrationRecord TemperatureRecord(float temperature, const SensorErrors& accel, const SensorErrors& mag,
                                           float dip)
{
    CalibrationRecord record = CalibrationRecord::Identity();
    SetModel(record, CalibrationRecord::kAccelModel, ModelFor(accel));
    SetModel(record, CalibrationRecord::kMagModel, ModelFor(mag));
    record.f[CalibrationRecord::kMagAlignment + 3] = 0.1f;
    record.f[CalibrationRecord::kReferenceDip] = dip;
    record.f[CalibrationRecord::kTemperature] = temperature;
    return record;
}

// The calibration folder of a temporary data root.
class SnStateFolder {
public:
    explicit SnStateFolder(const TempDataRoot& root) : m_path(root.Path() / "windows" / "OLIXData" / "SnState")
    {
        std::filesystem::create_directories(m_path);
    }
    // Writes `record` (or its first `bytes` bytes) as `name`, last written `age` seconds ago.
    void Write(const std::string& name, const CalibrationRecord& record, int age = 100,
               size_t bytes = CalibrationRecord::kBytes) const
    {
        uint8_t data[CalibrationRecord::kBytes];
        record.ToBytes(data);
        std::ofstream(m_path / name, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                             static_cast<std::streamsize>(bytes));
        std::filesystem::last_write_time(m_path / name, m_now - std::chrono::seconds(age));
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    // One "now" for every file, so that equal ages give equal times.
    const std::filesystem::file_time_type m_now = std::filesystem::file_time_type::clock::now();
};

} // namespace olixtest

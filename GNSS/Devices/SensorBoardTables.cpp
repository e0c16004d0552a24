/*
 * Builds a sensor board's factory tables: the identification text, or records of little-endian
 * floats written through PayloadWriter.
 */
#include "Devices/SensorBoardTables.h"

#include "Devices/ModulePayloadWriter.h"

#include <array>
#include <string_view>

namespace devices {
namespace {

constexpr std::string_view kIdentification = "virtual sensor board";

std::vector<uint8_t> FactoryCalibration(const SensorMotionScenario& scenario)
{
    // Unused floats stay zero. Each model fills nine floats from its first index: accelerometer 1
    // to 9, gyroscope 19 to 27, magnetometer 37 to 45.
    std::array<float, 81> record{};
    const auto putModel = [&](size_t first, const SensorErrors& errors, double unit = 1.0) {
        const std::array<float, 9> model = CalibrationModelFor(errors, unit);
        std::copy(model.begin(), model.end(), record.begin() + static_cast<std::ptrdiff_t>(first));
    };
    putModel(1, scenario.accel);
    putModel(19, scenario.gyro);
    // With fieldStrength as the unit (48 by default), the model reads the true field as length 1.
    putModel(37, scenario.mag, scenario.fieldStrength); // the field's direction
    for (size_t quaternion : {55, 63, 71}) // gyroscope, magnetometer and board alignment: w = 1
        record[quaternion] = 1.0f;
    record[79] = 21.0f; // the temperature it was made at
    PayloadWriter writer;
    writer.PutEach(std::span<const float>(record));
    return writer.Bytes();
}

std::vector<uint8_t> Alignment()
{
    // The 34 floats make the 136 bytes; every float but index 21 stays zero.
    std::array<float, 34> table{};
    table[21] = 1.0f;
    PayloadWriter writer;
    writer.PutEach(std::span<const float>(table));
    return writer.Bytes();
}

} // namespace

std::vector<uint8_t> FactoryBoardTable(uint8_t table, const SensorMotionScenario& scenario)
{
    switch (table) {
    case 1:
        // The text goes out without a terminating zero.
        return {kIdentification.begin(), kIdentification.end()};
    case 2:
        return FactoryCalibration(scenario);
    case 3:
        return Alignment();
    default:
        return {};
    }
}

} // namespace devices

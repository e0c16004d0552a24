/*
 * Decodes the sensor board's sample list and the rangefinder's fixed fields straight from a byte
 * reader; the sample helpers read field by field and stop at the first failed read.
 */
#include "Host/OLIXSvc/module-protocol/DevicePayloads.h"

#include "Host/OLIXSvc/wire/ByteReader.h"

#include <initializer_list>

namespace {

bool GetI32(CByteReader& reader, int32_t& out)
{
    uint32_t value;
    if (!reader.GetU32(value).ok)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool GetSample(CByteReader& reader, SensorBoardSample& sample)
{
    bool ok = reader.GetU32(sample.time).ok;
    // Once ok turns false, the && skips every later read, so a cut sample costs no further bytes.
    for (int32_t* axes : {sample.accelerometer, sample.magnetometer, sample.gyroscope})
        for (int i = 0; i < 3; ++i)
            ok = ok && GetI32(reader, axes[i]);
    return ok && GetI32(reader, sample.temperature);
}

} // namespace

bool ParseSensorDataPayload(SensorDataRecord& record, CByteReader& reader)
{
    uint16_t count;
    record.count = 0;
    if (!reader.GetU16(count).ok || count > SensorDataRecord::kMaxSamples)
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        SensorBoardSample sample;
        if (!GetSample(reader, sample))
            return false;
        record.samples[i] = sample;
        // Count grows only after a whole sample is stored: if the third of 3 samples is cut short,
        // count stays 2.
        record.count = i + 1;
    }
    return true;
}

bool ParseRangePayload(RangeDataRecord& record, CByteReader& reader)
{
    return reader.GetU32(record.value0).ok && reader.GetU32(record.value1).ok && reader.GetU32(record.value2).ok
        && reader.GetU16(record.value3).ok && reader.GetU8(record.rangeByte).ok;
}

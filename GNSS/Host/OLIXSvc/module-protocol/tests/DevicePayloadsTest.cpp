// The sensor board's and the rangefinder's payloads, decoded for their hosts.
#include "PayloadBytes.h"

#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/module-protocol/DevicePayloads.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace payloadtest;

// Appends one 44-byte sample: the time, then ten 32-bit values counting down from base. Base 5
// gives 5, 4, 3 … -4, so the checks below can tell each field by its value.
PayloadBytes& Sample(PayloadBytes& p, uint32_t time, int32_t base)
{
    p.u32(time);
    for (int i = 0; i < 10; ++i)
        p.u32(static_cast<uint32_t>(base - i));
    return p;
}

bool ParseSensor(SensorDataRecord& record, const Bytes& payload)
{
    auto reader = std::make_unique<CByteReader>(payload.data(), payload.size(), true);
    return ParseSensorDataPayload(record, *reader);
}

TEST(DevicePayloads, SensorSamplesDecodeInRecordOrder)
{
    PayloadBytes p;
    p.u16(2);
    Sample(p, 0xFFFFFF80, 5);
    Sample(p, 7, -1000);
    // A two-byte count plus two samples of 44 bytes: 2 + 88 = 90.
    ASSERT_EQ(p.size(), 90u);
    auto record = std::make_unique<SensorDataRecord>();
    ASSERT_TRUE(ParseSensor(*record, p.bytes()));
    EXPECT_EQ(record->count, 2);
    const SensorBoardSample& first = record->samples[0];
    EXPECT_EQ(first.time, 0xFFFFFF80u);
    // The ten values fill accelerometer, magnetometer, gyroscope, then temperature. Index 2 is 5 -
    // 2 = 3, magnetometer[0] is index 3 (2), gyroscope[2] is index 8 (-3) and temperature is index
    // 9 (-4).
    EXPECT_EQ(first.accelerometer[0], 5);
    EXPECT_EQ(first.accelerometer[2], 3);
    EXPECT_EQ(first.magnetometer[0], 2);
    EXPECT_EQ(first.gyroscope[2], -3);
    EXPECT_EQ(first.temperature, -4);
    EXPECT_EQ(record->samples[1].time, 7u);
    // The second sample's temperature is its base, -1000, minus 9.
    EXPECT_EQ(record->samples[1].temperature, -1009);
}

TEST(DevicePayloads, SensorCountsAreBoundedByTheRecordAndThePayload)
{
    struct Case {
        const char* name;
        uint16_t count;
        int samplesSent;
        bool parses;
        uint16_t countAfter;
    };
    // countAfter is what the parser leaves in record.count. It is 0 for a count over kMaxSamples
    // or far past the payload, and 2 when the third of three samples is missing. When trailing
    // bytes follow the samples, it is the stated count and the parse succeeds.
    const Case cases[] = {
        {"empty", 0, 0, true, 0},
        {"a full record", SensorDataRecord::kMaxSamples, SensorDataRecord::kMaxSamples, true,
            SensorDataRecord::kMaxSamples},
        {"more than the record holds", SensorDataRecord::kMaxSamples + 1, SensorDataRecord::kMaxSamples + 1, false,
            0},
        {"a count far above the payload", 500, 2, false, 0},
        {"one sample missing", 3, 2, false, 2},
        {"bytes after the samples", 1, 2, true, 1},
    };
    auto record = std::make_unique<SensorDataRecord>();
    for (const Case& c : cases) {
        PayloadBytes p;
        p.u16(c.count);
        for (int i = 0; i < c.samplesSent; ++i)
            Sample(p, i, i);
        // Set to 77 before each parse, so countAfter shows that the parser wrote the count rather
        // than keeping the old one.
        record->count = 77;
        EXPECT_EQ(ParseSensor(*record, p.bytes()), c.parses) << c.name;
        EXPECT_EQ(record->count, c.countAfter) << c.name;
    }
    // A one-byte payload cannot hold the 16-bit count.
    EXPECT_FALSE(ParseSensor(*record, {2}));
}

TEST(DevicePayloads, RangeDataNeedsItsLastField)
{
    // 4 + 4 + 4 + 2 + 1 = 15 bytes, with rangeByte last.
    const Bytes golden = PayloadBytes().u32(12345).u32(0xFFFFFFFF).u32(0x80).u16(0xBEEF).u8(3).bytes();
    ASSERT_EQ(golden.size(), 15u);
    RangeDataRecord record{};
    CByteReader reader(golden.data(), golden.size(), true);
    ASSERT_TRUE(ParseRangePayload(record, reader));
    EXPECT_EQ(record.value0, 12345u);
    EXPECT_EQ(record.value1, 0xFFFFFFFFu);
    EXPECT_EQ(record.value2, 0x80u);
    EXPECT_EQ(record.value3, 0xBEEF);
    EXPECT_EQ(record.rangeByte, 3);

    record.rangeByte = 9;
    // Fourteen bytes hold everything but rangeByte. So value3 is decoded again, and rangeByte,
    // preset to 9, ends at 0.
    CByteReader cut(golden.data(), 14, true);
    EXPECT_FALSE(ParseRangePayload(record, cut));
    EXPECT_EQ(record.value3, 0xBEEF);
    EXPECT_EQ(record.rangeByte, 0) << "the failed read outputs 0";

    record.value3 = 1;
    // Eleven bytes end inside value2, which needs bytes 8 to 11. The parse stops there, so value3
    // keeps the 1 written above.
    CByteReader shorter(golden.data(), 11, true);
    EXPECT_FALSE(ParseRangePayload(record, shorter));
    EXPECT_EQ(record.value3, 1) << "a field after the failed read keeps its value";
}

} // namespace

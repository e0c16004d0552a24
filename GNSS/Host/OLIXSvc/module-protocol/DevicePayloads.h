#pragma once
// Payloads of the two devices that speak the module framing: the sensor board's samples (packet
// 31) and the rangefinder's range data (packet 35). Their hosts decode them without a packet class.
#include <cstdint>

class CByteReader;

struct SensorBoardSample {
    uint32_t time; // the board's sample clock
    int32_t accelerometer[3];
    int32_t magnetometer[3];
    int32_t gyroscope[3];
    int32_t temperature; // tenths of a degree
};

// 2 + 44 count bytes. The record has room for more samples than one frame carries (92).
struct SensorDataRecord {
    static constexpr uint16_t kMaxSamples = 100;

    uint16_t count;
    SensorBoardSample samples[kMaxSamples];
};

// 15 bytes; what the values mean is the rangefinder host's.
struct RangeDataRecord {
    uint32_t value0;
    uint32_t value1;
    uint32_t value2;
    uint16_t value3;
    uint8_t rangeByte;
};

// Reads the samples that the payload holds. False when the count exceeds the record's room
// (nothing is read, count 0) or a sample is cut short (count is then the samples read whole).
// Bytes after the last sample are not looked at.
bool ParseSensorDataPayload(SensorDataRecord& record, CByteReader& reader);
// True when the last field was read; fields after a failed read keep their values. Bytes after the
// last field are not looked at.
bool ParseRangePayload(RangeDataRecord& record, CByteReader& reader);

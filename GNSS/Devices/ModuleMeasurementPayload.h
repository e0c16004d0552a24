#pragma once
// The module's raw measurements of one epoch (id 4) in its full form (sub-ID 1): per tracked
// satellite a channel block with up to three signal records.
#include "Devices/ModulePayloadWriter.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace devices {

struct SignalRecord {
    uint8_t slot = 0;       // where the block keeps it: 0 up to the block's slot count - 1
    uint8_t signalType = 0; // signal type code, below 26 (3 L1CA, 7 L2C, 11 G1C, 16 E1, 21 B1, ...)
    double signalValue = 0;
    float offset1 = 0;
    float offset2 = 0;
    uint32_t trackingFlags = 0; // 0x40: tracked
    uint16_t level = 0;         // carrier-to-noise density, 0.1 dB-Hz
    uint32_t counter = 0;
    uint8_t at28 = 0, at29 = 0, at30 = 0;
};

struct ChannelBlock {
    uint8_t channel = 0; // 0 to 43, rising from block to block
    uint8_t satellite = 0;
    uint8_t system = 0; // system index
    std::vector<std::pair<uint8_t, int8_t>> signalMap; // {signal type code, slot}
    uint8_t slotCount = 0; // at most 3
    std::vector<SignalRecord> signals;
    double base2 = 0;
    double base1 = 0;
    float rate = 0;
    float azimuth = 0;   // radians
    float elevation = 0; // radians
    uint16_t word = 0;
    int8_t frequencyChannel = 0; // GLONASS k
    uint8_t carried1 = 0, carried2 = 0;
    std::vector<std::pair<uint8_t, uint8_t>> secondMap; // {signal type code, value}
    uint8_t at191 = 0, at192 = 0, at193 = 0;
};

struct ClockEntry {
    double term = 0; // metres
    double second = 0;
    uint8_t state = 0; // 2 active
};

// Full measurement packet: up to 44 channel blocks and up to 5 clock entries.
struct MeasurementPayload {
    static constexpr uint8_t kId = 4;
    static constexpr uint8_t kSubId = 1;
    uint32_t timeOfWeek = 0; // milliseconds
    std::vector<ClockEntry> clocks;
    double valueA = 0;
    double clockOffset = 0; // metres
    uint32_t valueB = 0, valueC = 0;
    uint32_t measurementTime = 0;
    uint16_t wordD = 0;
    uint16_t week = 0;
    uint16_t wordE = 0;
    uint8_t status[4] = {}; // M0: time status
    uint8_t referenceClock = 0;
    std::vector<ChannelBlock> blocks;
    void Write(PayloadWriter& out) const;
};

} // namespace devices

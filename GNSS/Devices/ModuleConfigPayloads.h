#pragma once
// The module's settings as it reports them (ids 19, 22, 23, 26, 38). The service sends the same
// payloads back as commands, so the virtual module reads them with these records too. A byte
// without a name of its own is known by its configuration field number.
#include "Devices/ModulePayloadWriter.h"

#include <span>

#include <cstdint>
#include <vector>

namespace devices {

// Configuration (id 19): sub-ID 1 full, 2 mini (the masks in hundredths, bytes 60 to 65, 78, 92,
// 317, 318 and age limit 0 only).
struct ConfigPayload {
    static constexpr uint8_t kId = 19;
    static constexpr uint8_t kFull = 1;
    static constexpr uint8_t kMini = 2;
    uint8_t subId = kFull;
    uint32_t reason = 0;
    double doubleSetting = 0;
    float elevationMask = 0; // radians
    float float1 = 0;
    float signalMask = 0;
    float pdopMask = 0;
    float floats4to8[5] = {};
    int16_t shorts[4] = {};
    uint8_t bytes60to90[31] = {}; // 60 position mode, 61 DGPS mode, 62 operating parameter
    uint8_t bytes92to95[4] = {};
    uint8_t wordA = 0;
    uint8_t table[7][26] = {}; // cell (r, c) is configuration byte 100 + 26 r + c
    uint8_t wordB = 0;
    int16_t ageLimit0 = 0; // seconds
    int16_t ageLimit7 = 0;
    uint8_t bytes317to319[3] = {};
    float floats9to12[4] = {};
    uint8_t byte336 = 0;
    uint8_t byte345 = 0;
    void Write(PayloadWriter& out) const;
    // Takes a configuration in the form of `form`: a full one replaces every field, a mini one only
    // those it carries. False (nothing taken) when the payload does not have the form's layout.
    bool Take(uint8_t form, std::span<const uint8_t> payload);
};

struct DgpsConfigPayload {
    static constexpr uint8_t kId = 22;
    uint32_t reason = 0;
    int16_t stationId = 0;
    uint8_t source = 0;
    uint8_t byte7 = 0;
    uint8_t byte10 = 0;
    uint8_t sbas[39] = {}; // SBAS satellite 120 + i
    uint8_t byte50 = 0, byte51 = 0;
    void Write(PayloadWriter& out) const;
};

struct FeatureConfigPayload {
    static constexpr uint8_t kId = 23;
    uint32_t reason = 0;
    uint8_t egps = 0;      // 0 disabled
    uint8_t barometer = 0; // 0 disabled
    void Write(PayloadWriter& out) const;
};

// Satellite mask (id 26) of one system: byte i enables (1) or masks (0) the system's i-th
// satellite; at most 39.
struct SvMaskPayload {
    static constexpr uint8_t kId = 26;
    uint8_t system = 0; // system index
    std::vector<uint8_t> masks;
    void Write(PayloadWriter& out) const;
};

struct AntennaConfigPayload {
    static constexpr uint8_t kId = 38;
    uint32_t reason = 0;
    int32_t value = 0;
    int8_t byte = 0;
    void Write(PayloadWriter& out) const;
};

} // namespace devices

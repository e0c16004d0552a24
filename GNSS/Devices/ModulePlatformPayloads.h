#pragma once
// What the module says about itself: its platform (id 18) and lines of text from its tasks (id 34).
#include "Devices/ModulePayloadWriter.h"

#include <cstdint>
#include <string>

namespace devices {

struct PlatformPayload {
    static constexpr uint8_t kId = 18;
    uint8_t platform = 0;
    uint16_t engineVersion = 0;
    uint32_t firmwareVersion = 0; // bits 24..31 major, 16..23 minor, 0..15 build
    uint16_t buildYear = 0;
    uint8_t buildMonth = 0, buildDay = 0;
    uint32_t buildSeconds = 0; // time of day
    uint32_t further = 0;
    uint32_t capabilities = 0; // bit 0 GPS, 1 GLONASS, 2 Galileo, 3 BeiDou, 4 QZSS, 5 SBAS, 28 RTK, ...
    uint8_t at23[4] = {};
    uint32_t at27 = 0;
    void Write(PayloadWriter& out) const;
};

// The platform the virtual module announces: platform 7, firmware v4.02.10 of 2026/11/03, GPS,
// GLONASS, SBAS, L1 C/A, L2C, 12 channels and RTK.
PlatformPayload VirtualModulePlatform();

// At most 256 characters of text, without a terminator on the wire.
struct DebugStringPayload {
    static constexpr uint8_t kId = 34;
    static constexpr uint8_t kSubId = 1;
    uint32_t at0 = 0;
    uint32_t task = 0;
    std::string text;
    void Write(PayloadWriter& out) const;
};

} // namespace devices

#pragma once
// The module's status and report packets (ids 14 to 17, 20, 21, 24, 25, 27 to 29).
#include "Devices/ModulePayloadWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace devices {

// Satellite selection (id 14): at most 44 satellites.
struct SvSelectionPayload {
    static constexpr uint8_t kId = 14;
    uint8_t status = 0;
    uint8_t dimensionMode = 0;
    uint8_t dgpsMode = 0;
    std::vector<std::pair<uint8_t, uint8_t>> satellites; // {number, system}
    float pdop = 0;
    float dilutions[3] = {};
    void Write(PayloadWriter& out) const;
};

struct HealthPayload {
    static constexpr uint8_t kId = 15;
    uint8_t bytes[4] = {};
    uint16_t word = 0;
    uint32_t value1 = 0, value2 = 0;
    uint8_t byte4 = 0;
    void Write(PayloadWriter& out) const;
};

// Tracking status (id 16): one entry per channel, all 44 always sent.
struct TrackStatusPayload {
    static constexpr uint8_t kId = 16;
    struct Channel {
        uint32_t a = 0, b = 0;
        uint16_t c = 0;
        uint8_t d[4] = {};
        uint8_t e[26] = {};
        uint8_t f = 0;
        struct {
            uint32_t g = 0;
            uint16_t h = 0;
            uint8_t i = 0;
        } sub[3];
        uint8_t j[26] = {};
    };
    uint32_t header = 0;
    Channel channels[44];
    void Write(PayloadWriter& out) const;
};

// Acknowledgement of a command (id 17); reason 0 is acceptance.
struct AckPayload {
    static constexpr uint8_t kId = 17;
    uint8_t command = 0;
    uint8_t commandSubId = 0;
    uint8_t status = 0;
    uint32_t reason = 0;
    void Write(PayloadWriter& out) const;
};

struct LastCorrectionPayload {
    static constexpr uint8_t kId = 20;
    int16_t stationId = 0;
    uint16_t channel = 0;
    double validity = 0; // seconds
    uint8_t type = 0, subtype = 0, flag = 0;
    void Write(PayloadWriter& out) const;
};

struct ExtCorrectionPayload {
    static constexpr uint8_t kId = 21;
    uint32_t byteCount = 0, duration = 0, corrections = 0, carrier = 0, code = 0;
    uint16_t reference = 0, custom = 0;
    uint8_t type = 0;
    void Write(PayloadWriter& out) const;
};

// Barometer (id 24): sub-ID 0 the pressure alone, sub-ID 1 with time and temperature.
struct BarometerPayload {
    static constexpr uint8_t kId = 24;
    uint8_t subId = 1;
    uint32_t timeOfWeek = 0; // milliseconds
    float pressure = 0;      // pascal
    float temperature = 0;   // hundredths of a degree
    void Write(PayloadWriter& out) const;
};

struct AltitudePayload {
    static constexpr uint8_t kId = 25;
    float altitude = 0;
    uint32_t second = 0;
    uint8_t flag = 0;
    void Write(PayloadWriter& out) const;
};

// Error report (id 27): kind 1 fatal, 2 application, 3 boot ROM; at most 256 data bytes.
struct ErrorPayload {
    static constexpr uint8_t kId = 27;
    int32_t number = 0;
    uint32_t kind = 0;
    uint32_t task = 0;
    uint32_t code = 0;
    std::string data;
    uint8_t textFlag = 0;
    void Write(PayloadWriter& out) const;
};

struct RfPowerPayload {
    static constexpr uint8_t kId = 28;
    uint8_t rf = 0;
    uint8_t secondBand = 0; // not 0: enabled
    void Write(PayloadWriter& out) const;
};

// Performance (id 29): sub-ID 0 a histogram (at most 1020 bins in a frame), sub-ID 1 timers (at
// most 35, names of at most 39 characters).
struct PerformancePayload {
    static constexpr uint8_t kId = 29;
    struct Timer {
        uint32_t samples = 0, minimum = 0, maximum = 0;
        double mean = 0;
        std::string name;
    };
    uint8_t subId = 0;
    double leading = 0; // the time unit of the timers
    std::vector<uint32_t> bins;
    std::vector<Timer> timers;
    void Write(PayloadWriter& out) const;
};

} // namespace devices

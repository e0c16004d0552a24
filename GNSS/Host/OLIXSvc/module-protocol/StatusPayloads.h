#pragma once
// Payload records of the module's status and report packets (ids 14 to 17, 20, 21, 24, 25 and 27
// to 29). The module sends them and the service only reads them; fields whose meaning is the
// module's are named by their letter or number and carried unchanged for the output handlers and
// the recording.
#include <cstdint>

// Satellite selection (id 14), 20 + 2 count bytes.
struct SVSelectionRecord {
    static constexpr uint8_t kMaxSatellites = 44;

    uint8_t status;
    uint8_t dimensionMode;
    uint8_t dgpsMode;
    uint8_t count;
    uint8_t satelliteNumbers[kMaxSatellites]; // the module's list A
    uint8_t satelliteSystems[kMaxSatellites]; // the module's list B
    float pdop;
    float dilution2;
    float dilution3;
    float dilution4;
};

// Receiver health (id 15), 15 bytes.
struct HealthRecord {
    uint8_t bytes[4]; // health bytes 0 to 3
    uint16_t word;
    uint32_t value1;
    uint32_t value2;
    uint8_t byte4;
};

// Tracking status (id 16), 4 + 44 x 88 bytes: one entry per channel.
struct TrackStatusChannel {
    struct SubEntry {
        uint32_t valueG;
        uint16_t wordH;
        uint8_t byteI;
    };

    uint32_t valueA;
    uint32_t valueB;
    uint16_t wordC;
    uint8_t byteD0;
    int8_t byteD1;
    uint8_t byteD2;
    uint8_t byteD3;
    uint8_t bytesE[26];
    uint8_t byteF;
    SubEntry subEntries[3];
    int8_t bytesJ[26];
};

struct TrackStatusRecord {
    static constexpr int kChannels = 44;

    uint32_t header;
    TrackStatusChannel channels[kChannels];
};

// Acknowledgement of a command (id 17), 7 bytes. The command sender takes a reason of 0 as accepted;
// the sensor hosts read the status (not 0 is accepted) of their devices' acknowledgements.
struct AckRecord {
    uint8_t ackId;
    uint8_t ackSubId;
    uint8_t status;
    uint32_t reason;
};

// Last correction (id 20), 15 bytes.
struct LastCorrectionRecord {
    int16_t stationId;
    uint16_t channel;
    double validity; // seconds
    uint8_t type;
    uint8_t subtype;
    uint8_t flag;
};

// Extended correction status (id 21), 25 bytes.
struct ExtCorrectionRecord {
    uint32_t byteCount;
    uint32_t duration; // seconds
    uint32_t correctionCount;
    uint32_t carrierCount;
    uint32_t codeCount;
    uint16_t reference;
    uint16_t custom;
    uint8_t type;
};

// Barometer reading (id 24): sub-ID 0 carries the pressure alone (4 bytes), sub-ID 1 all three
// fields (12 bytes).
struct BarometerRecord {
    static constexpr uint32_t kNoTime = 0xFFFFFFFFu;

    uint32_t timeOfWeek; // milliseconds; kNoTime for sub-ID 0
    float pressure;      // pascal
    float temperature;   // hundredths of a degree
};

// Altitude held for two-dimensional fixes (id 25), 9 bytes.
struct AltitudeRecord {
    float altitude;
    uint32_t secondValue;
    uint8_t flag;
};

// Error report (id 27), 19 + data length bytes.
struct ErrorRecord {
    static constexpr uint16_t kMaxData = 256;
    static constexpr uint32_t kKindFatal = 1;

    int32_t number;
    uint32_t kind; // 1 fatal, 2 application, 3 boot ROM notification
    uint32_t task;
    uint32_t code;
    uint16_t dataLength;
    uint8_t data[kMaxData + 1]; // zero-terminated after dataLength bytes when textFlag is set
    uint8_t textFlag;           // not 0: the data is text
};

// RF path of the second frequency band (id 28), 2 bytes.
struct RFPowerRecord {
    uint8_t rfByte;
    uint8_t secondBandEnable; // not 0: enabled
};

// Performance report (id 29): sub-ID 0 fills the histogram, sub-ID 1 the timers.
struct PerformanceHistogram {
    static constexpr uint32_t kMaxBins = 1501;

    double leadingValue;
    uint32_t binCount;
    uint32_t bins[kMaxBins];
};

struct PerformanceTimer {
    static constexpr uint16_t kMaxName = 39;

    uint32_t samples;
    uint32_t minimum; // ticks
    uint32_t maximum; // ticks
    double mean;      // ticks
    char name[kMaxName + 1];
};

struct PerformanceTimers {
    static constexpr uint8_t kMaxTimers = 35;

    double timeUnit; // timer ticks per reported unit
    uint8_t timerCount;
    PerformanceTimer timers[kMaxTimers];
};

struct PerformanceRecord {
    PerformanceHistogram histogram;
    PerformanceTimers timers;
};

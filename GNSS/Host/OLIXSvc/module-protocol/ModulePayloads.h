#pragma once
// The payload records of the module packets, one named struct per class. Other components read
// them by field name, never by a raw offset.
//
// Layout conventions:
// - On the wire the fields follow each other without gaps, multi-byte fields little-endian; f32 and
//   f64 are IEEE single and double floats. Codecs read and write field by field in wire order.
// - A record holds the same fields in the same order; its size is ours and is not the payload
//   length constant of its class.
// - Fields without a known meaning are named by their wire position and carried unchanged.
// - Records whose fields are still empty get them together with their class's codec.
#include <cstdint>

// Almanac (id 5) and ephemeris (id 6): the satellite header; the blocks chosen by the sub-ID follow.
struct AlmanacRecord {
    uint8_t satelliteNumber;
    uint8_t systemIndex;
};
struct NavRecord {
    uint8_t satelliteNumber;
    uint8_t systemIndex;
};

struct UTCRecord {};
struct IonoRecord {};
struct GPSMessageRecord {};
struct AlmanacHealthRecord {};

// Raw navigation words (id 11), 45 bytes.
struct RawNavRecord {
    uint32_t words[10];
    uint8_t byte40;
    uint8_t byte41; // names the packet's log file
    uint8_t byte42;
    int8_t byte43;
    uint8_t byte44;
};

struct WAASMessageRecord {};
struct WAASIonoRecord {};
struct GalSysDataRecord {};

struct NoFixRecord {};
struct FixRecord {};
struct RTKNoFixRecord {};
struct RTKFixRecord {};
struct MeasurementRecord {};

struct PlatformRecord {};
struct DebugStringRecord {};

struct ConfigRecord {};
struct DGPSConfigRecord {};
struct FeatureConfigRecord {};

// Satellite mask (id 26), 2 + count bytes: byte i belongs to the system's i-th satellite, 1 enables it.
struct SVMaskRecord {
    static constexpr uint8_t kMaxMasks = 39;
    uint8_t system; // system index
    uint8_t count;
    uint8_t masks[kMaxMasks];
};

struct AntennaConfigRecord {};

struct SVSelectionRecord {};
struct HealthRecord {};
struct TrackStatusRecord {};

// Acknowledgement (id 17), 7 bytes.
struct AckRecord {
    uint8_t ackId;
    uint8_t ackSubId;
    uint8_t status;
    uint32_t reason;
};

struct LastCorrectionRecord {};
struct ExtCorrectionRecord {};
struct BarometerRecord {};
struct AltitudeRecord {};
struct ErrorRecord {};
struct RFPowerRecord {};
struct PerformanceRecord {};

struct FileTransferRecord {};
struct MonitorCommandRecord {};
struct MonitorReportRecord {};

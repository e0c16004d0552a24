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

// The configuration, status and monitor packets keep their records in headers of their own.
#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"
#include "Host/OLIXSvc/module-protocol/MonitorPayloads.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"

#pragma once
// The payload records of the module packets, one named struct per class. Other components read
// them by field name, never by a raw offset.
//
// Layout conventions:
// - On the wire the fields follow each other without gaps, multi-byte fields little-endian; f32 and
//   f64 are IEEE single and double floats. Codecs read and write field by field in wire order.
// - A record keeps its fields in an order of its own; its size is ours and is not the payload
//   length constant of its class.
// - Fields without a known meaning are named by their wire position and carried unchanged.
// - Records whose fields are still empty get them together with their class's codec.
#include <cstdint>

// Navigation data. Fields the module gives no meaning for are named by their wire offset and
// carried unchanged; "stored in 32 bits" fields travel as one byte.

// Almanac block of GPS, Galileo, QZSS and BeiDou (module system codes 0, 3, 4, 5), from offset 2.
struct KeplerAlmanac {
    float eccentricity;
    float referenceTime;        // seconds of week
    float inclination;          // radians
    float rateOfRightAscension; // radians per second
    float sqrtSemiMajorAxis;    // square-root metres
    float rightAscension;       // at reference time, radians
    float argumentOfPerigee;    // radians
    float meanAnomaly;          // at reference time, radians
    float clockBias;            // seconds
    float clockDrift;           // seconds per second
    uint32_t values42[6];
    float almanacTimeValue; // not above 0: no almanac
    int16_t week;
    int16_t value72;
    uint8_t byte74;
    uint8_t byte75;
    uint8_t byte76;
    uint16_t health; // its low byte is the health the clients see
    // Galileo only (sub-ID 3).
    uint32_t galileoValue79;
    uint8_t galileoByte83;
    uint8_t galileoByte84;
    uint8_t galileoByte85;
};

struct GlonassAlmanac {
    double values2[8];
    uint16_t word66;
    uint8_t byte68;
    uint8_t byte69;
    uint8_t byte70;
    int8_t byte71;
};

struct SbasAlmanac {
    double values2[6];
    uint32_t value50;
    uint16_t word54;
    uint8_t byte56;
    uint8_t byte57;
};

// Almanac (id 5): the satellite header, then the block of the sub-ID (module system code): 79
// bytes for GPS, QZSS and BeiDou, 86 Galileo, 72 GLONASS, 58 SBAS. Only that block is filled.
struct AlmanacRecord {
    uint8_t satelliteNumber;
    uint8_t systemIndex;
    KeplerAlmanac kepler;
    GlonassAlmanac glonass;
    SbasAlmanac sbas;
};

// The orbit part of the GPS-type and Galileo ephemerides, 151 bytes. Angles are in radians.
struct OrbitPart {
    double doubles[14];
    float singles[9]; // the third is a time in whole seconds
    uint16_t perSatelliteWord;
    uint8_t byte;
};

// A u16 and a u32 that travel together.
struct WordAndValue {
    uint16_t word;
    uint32_t value;
};

// GPS, QZSS and BeiDou ephemeris block, from offset 2.
struct GpsEphemeris {
    float timeValue; // whole seconds
    // Clock part, offsets 6 to 41.
    float clockValue6;
    uint32_t clockValue10;
    float clockTime14; // whole seconds
    float clockValue18;
    float clockValue22;
    float clockValue26;
    uint32_t clockValue30;
    uint16_t clockWord34;
    uint16_t clockWord36;
    uint8_t clockBytes38[4];
    OrbitPart orbit; // offset 42
    uint8_t ephemerisSatellite; // 1..32 GPS, 193..197 QZSS, 1..30 BeiDou
    uint8_t bytes194[6];
};

struct GlonassEphemeris {
    double values2[14];
    uint32_t values114[5];
    uint16_t words134[4];
    uint8_t byte142;
    uint8_t byte143;
    int8_t byte144;
    uint8_t slotNumber; // 1..24
    int16_t value146;
    uint8_t bytes148[13];
};

struct SbasEphemeris {
    double values2[11];
    uint32_t value90;
    uint16_t word94;
    uint8_t byte96;
    uint8_t byte97;
};

struct GalileoEphemeris {
    uint8_t satelliteNumber; // 1..36
    uint8_t byte3;
    uint32_t value4;
    OrbitPart orbit; // offset 8
    WordAndValue pair159;
    uint16_t word165;
    uint8_t byte167;
    uint8_t byte168;
    uint8_t byte169;
    uint8_t bytes170[3];
    uint8_t bytes173[3];
    uint8_t bytes176[3];
    uint32_t value179;
    double values183[4];
    uint32_t byte215; // stored in 32 bits
    double value216;
    uint32_t byte224; // stored in 32 bits
    uint32_t byte225; // stored in 32 bits
    uint8_t byte226;
    uint16_t word227;
};

// Ephemeris (id 6): the satellite header, then the block of the sub-ID: 200 bytes for GPS, QZSS
// and BeiDou, 161 GLONASS, 98 SBAS, 229 Galileo. Only that block is filled.
struct NavRecord {
    uint8_t satelliteNumber;
    uint8_t systemIndex;
    GpsEphemeris gps;
    GlonassEphemeris glonass;
    SbasEphemeris sbas;
    GalileoEphemeris galileo;
};

// UTC parameters (id 7, and the UTC part of the Galileo system data), 27 bytes.
struct UTCParameters {
    uint8_t bytes0[8];
    uint32_t value8;
    float referenceTime;            // seconds of week
    int16_t leapSeconds;            // UTC to GPS time, whole seconds
    int16_t referenceWeek;
    int16_t leapChangeWeek;         // week of the announced change
    int16_t leapChangeDay;          // day of the announced change
    int16_t leapSecondsAfterChange;
    uint8_t byte26;
};
using UTCRecord = UTCParameters;

// Ionosphere (id 8), 33 bytes.
struct IonoRecord {
    uint32_t coefficients[8];
    uint8_t byte32;
};

// GPS message (id 9), 30 bytes.
struct GPSMessageRecord {
    uint8_t byte0;
    uint32_t value1;
    uint16_t word5;
    uint8_t message[23];
};

// Almanac health (id 10): 32 health bytes for sub-ID 0 (GPS), 5 for sub-ID 4 (QZSS), none else.
struct AlmanacHealthRecord {
    static constexpr uint8_t kGpsSatellites = 32;
    static constexpr uint8_t kQzssSatellites = 5;
    uint8_t byte0;
    uint8_t health[kGpsSatellites]; // one byte per satellite
    uint8_t lastByte;
};

// Raw navigation words (id 11), 45 bytes.
struct RawNavRecord {
    uint32_t words[10];
    uint8_t byte40;
    uint8_t byte41; // names the packet's log file
    uint8_t byte42;
    int8_t byte43;
    uint8_t byte44;
};

// SBAS message (id 12), 41 bytes.
struct WAASMessageRecord {
    uint32_t value0;
    uint32_t messageWords[8]; // the 256 bits of the SBAS message
    uint16_t word36;
    uint8_t byte38;
    uint8_t byte39;
    uint8_t byte40;
};

// SBAS ionosphere grid (id 13), 861 bytes: entry i of the band's 201 grid points travels as
// u16, u8, u8 and is kept in the three arrays.
struct WAASIonoRecord {
    static constexpr uint16_t kGridPoints = 201;
    uint32_t values0[14];
    uint16_t gridValues[kGridPoints];
    uint8_t gridFirstBytes[kGridPoints];
    uint8_t gridSecondBytes[kGridPoints];
    uint8_t lastByte;
};

// Galileo system data (id 30, sub-ID 3), 93 bytes.
struct GalSysDataRecord {
    uint8_t byte0;
    uint8_t byte1;
    uint8_t byte2;
    uint32_t value3;
    WordAndValue pair7;
    double values13[3];
    uint8_t bytes37[5];
    UTCParameters utc; // offset 42
    double values69[2];
    uint32_t value85;
    uint16_t word89;
    uint8_t byte91;
    uint8_t byte92;
};

// Dilutions of precision as the fixes carry them.
struct Dilutions {
    float pdop;
    float hdop;
    float vdop;
    float fourth;
};

// No fix (id 2), 5 bytes.
struct NoFixRecord {
    uint32_t timeOfWeek; // GPS milliseconds
    uint8_t reason;      // the module's code, only logged
};

// Position fix (id 3): sub-ID 1 full, 2 mini. The per-satellite lists hold 44 entries; list P and
// the satellite values carry one entry more than the used count, so at most 43 satellites are used.
// The mini form leaves list Q, list P, the systems, value E, the pairs, S6 to S8, the station, the
// double triple and the correction age at 0.
struct FixRecord {
    static constexpr uint8_t kListQRoom = 10;
    static constexpr uint8_t kSatelliteRoom = 44;
    static constexpr uint8_t kMaxUsed = kSatelliteRoom - 1;
    static constexpr uint8_t kPairRoom = 44;

    uint32_t timeOfWeek; // GPS milliseconds
    uint8_t status;      // carried
    float positionCovariance[6]; // ECEF xx, xy, xz, yy, yz, zz (square metres)
    double latitude;        // radians
    double longitude;       // radians
    double altitude;        // metres above mean sea level
    double ellipsoidHeight; // metres
    double ecefPosition[3]; // X, Y, Z (metres)
    double clockBias;       // metres
    double valueB;          // carried
    float velocity[3];      // east, north, up (metres per second)
    float ecefVelocity[3];  // X, Y, Z (metres per second)
    float clockDrift;       // metres per second
    uint32_t listP[kSatelliteRoom]; // carried
    float satelliteValues[kSatelliteRoom]; // residual of used satellite i
    uint16_t gpsWeek;
    Dilutions dilutions;
    float dilutionsCarried[4];
    uint32_t listQ[kListQRoom]; // carried
    uint8_t usedCount;
    uint8_t listQCount;
    uint8_t usedNumbers[kSatelliteRoom];
    uint8_t usedSystems[kSatelliteRoom]; // system index
    uint8_t usedEphemerisIssues[kSatelliteRoom];
    uint8_t usedChannels[kSatelliteRoom]; // slot of the satellite's measurement channel block
    uint32_t valueE; // carried
    uint8_t pairCount;
    uint8_t pairFirst[kPairRoom];  // carried
    uint8_t pairSecond[kPairRoom]; // carried
    // Solution bytes S0 to S8.
    uint8_t solutionS0;
    uint8_t dimension;        // S1: 0 two-dimensional, 1 three-dimensional
    uint8_t correctionMode;   // S2: 1, 3 or 5 for a differential fix
    uint8_t correctionStatus; // S3
    uint8_t correctionSource; // S4: 1 SBAS, 2 reference station
    uint8_t solutionS5;
    uint8_t sbasSatellite;    // S6: SBAS satellite of the corrections
    uint8_t solutionS7;
    uint8_t solutionS8;
    int16_t referenceStationId; // when the correction source is 2
    double doubleTriple[3];     // carried
    float correctionAge;        // seconds
    uint8_t correctionsUsed;    // 0: the corrections are not current
    uint32_t valuesH[3];        // carried
    // Mode bytes T0 to T4.
    uint8_t modeT0;
    uint8_t modeT1;
    uint8_t fixTypeFamily; // T2: 0 or 1
    uint8_t modeT3;
    uint8_t baroAided;     // T4: non-zero for a baro-aided fix
};

// RTK no fix (id 36): an empty payload; the time of week stays 0.
struct RTKNoFixRecord {
    uint32_t timeOfWeek;
};

// RTK fix (id 37), 193 + 3N bytes: the positioning engine's solution.
struct RTKFixRecord {
    static constexpr uint8_t kSatelliteRoom = 24;

    uint32_t timeOfWeek; // milliseconds
    double timeOfWeekSeconds;
    uint16_t gpsWeek;
    uint8_t solutionType; // 0 no solution; 7 and 8 one fix type, 9 and 10 the other
    uint8_t statusR1;
    uint8_t statusR2;
    uint8_t quality; // 0 to 10
    double ecefPosition[3];        // X, Y, Z (metres, WGS-84)
    double positionCovariance[9];  // 3 x 3 ECEF covariance row by row
    Dilutions dilutions;
    double residual;
    double carriedDouble;
    uint8_t satelliteCount;
    uint8_t countByte; // carried
    uint8_t satelliteNumbers[kSatelliteRoom];
    // 0 GPS, 1 GLONASS, 2 Galileo, 3 to 5 SBAS, 6 QZSS, 7 BeiDou (this packet's own numbering)
    uint8_t satelliteSystems[kSatelliteRoom];
    uint8_t satelliteBytes[kSatelliteRoom];
    double correctionAge; // seconds
    uint32_t value1;      // carried
    uint8_t byte1;        // carried
    uint8_t byte2;        // carried
    uint8_t byte3;        // carried
    uint8_t noCorrections;
    uint8_t precise;
    double double1; // carried
    uint8_t byte4;  // carried
    double double2; // carried
    uint8_t byte5;  // carried
    uint8_t byte6;  // carried
    uint32_t value2; // carried
    uint8_t statusR3;
    uint8_t statusR4;
    uint8_t statusR5;
    int16_t referenceStationId;
};

// Measurement (id 4): one signal record of a channel block.
struct SignalRecord {
    double signalValue;
    float offset1; // added to the block's base value 1
    float offset2; // added to the block's base value 2
    uint32_t trackingFlags; // kSignalTracked: the signal counts as tracked
    uint16_t signalLevel;   // carrier-to-noise density in 0.1 dB-Hz
    uint8_t signalType;     // signal type code
    uint32_t counter;       // carried; its changes are counted
    uint8_t byte28;         // carried
    uint8_t pageSendable;   // non-zero: the measurement page may send the record
    uint8_t byte30;         // carried
    static constexpr uint32_t kSignalTracked = 0x40;
};

// One satellite's channel block; its slot in the record is its channel number.
struct ChannelBlock {
    static constexpr uint8_t kSignalTypes = 26;
    static constexpr uint8_t kSlots = 3;

    uint8_t satelliteNumber; // 0: empty block
    uint8_t system;          // system index
    uint8_t slotCount;       // signal record slots in use
    uint8_t signalRecordCount;
    int8_t signalMap[kSignalTypes]; // slot of each signal type's record, -1 when not tracked
    SignalRecord signals[kSlots];
    double baseValue2;
    double baseValue1;
    float rateValue; // its negative over the carrier wavelength is the Doppler
    float azimuth;   // radians
    float elevation; // radians
    uint16_t word;   // carried
    int8_t frequencyChannel; // GLONASS frequency channel k
    uint8_t carriedByte1;
    uint8_t carriedByte2;
    uint8_t secondMap[kSignalTypes];
    uint8_t pageSystemBits; // byte 191: two bits the measurement page joins to the system
    uint8_t pageSends;      // byte 192: non-zero for a satellite whose measurements the page sends
    uint8_t byte193;        // carried
    // How the block travelled: whether it came with the packet, and the slot of each signal
    // record entry in the order sent.
    bool carried;
    int8_t signalEntrySlots[kSlots];
};

struct ClockEntry {
    double term; // metres
    double second;
    uint8_t state; // 2 active; 5 also for the measurement header
};

// Sub-ID 1 full, 2 mini (GPS, 44 blocks), 3 header, 4 block message, 5 footer.
struct MeasurementRecord {
    static constexpr uint8_t kChannels = 44;
    static constexpr uint8_t kClockEntries = 5;
    static constexpr uint8_t kBlocksPerMessage = 12;
    // Clock system codes of the clock entries: 0 GPS, 1 GLONASS, 2 Galileo, 3 BeiDou.

    uint32_t timeOfWeek; // milliseconds
    uint8_t channelCount;
    uint8_t messageCount; // header form
    uint8_t clockEntryCount;
    double valueA;      // carried
    double clockOffset; // metres
    uint32_t valueB;    // carried
    uint32_t valueC;    // carried
    uint32_t measurementTime;
    uint16_t wordD; // carried
    uint16_t gpsWeek;
    uint16_t wordE; // carried
    uint8_t timeStatus; // M0
    uint8_t statusM1;
    uint8_t statusM2;
    uint8_t statusM3;
    ClockEntry clockEntries[kClockEntries]; // entry i: clock system code i
    uint8_t referenceClockSystem;           // byte F
    ChannelBlock channels[kChannels];
    uint8_t blockMessageNumber; // block message form
    uint8_t blockMessageCount;  // block message form
};

// Platform identification (id 18), 31 bytes.
struct PlatformRecord {
    uint8_t platformNumber;
    uint16_t engineVersion;   // "BrVer"
    uint32_t firmwareVersion; // bits 24..31 major, 16..23 minor, 0..15 build
    uint16_t buildYear;
    uint8_t buildMonth;
    uint8_t buildDay;
    uint32_t buildTimeOfDay; // seconds
    uint32_t furtherNumber;
    uint32_t capabilities; // capability bits
    uint8_t bytes23[4];    // carried
    uint32_t value27;      // carried
};

// A line of text from one of the module's tasks (id 34), 10 bytes plus the text.
struct DebugStringRecord {
    static constexpr uint16_t kMaxText = 256;
    uint32_t value0; // carried
    uint32_t taskNumber;
    uint16_t textLength; // at most kMaxText
    char text[kMaxText + 1]; // 8-bit text, terminated behind its length
};

// The configuration, status and monitor packets keep their records in headers of their own.
#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"
#include "Host/OLIXSvc/module-protocol/MonitorPayloads.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"

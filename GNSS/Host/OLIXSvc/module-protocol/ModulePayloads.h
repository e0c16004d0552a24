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

#pragma once
// The decoded payload of a client's ZEMP request: one record type per request layout, held in one
// variant so that a handler reads named fields of the layout its request id has, and never a stale
// layout. Multi-byte fields arrive big-endian and are stored as host values.
#include <cstdint>
#include <variant>

// Hard reset (0x1E) and soft reset (0x25); a soft reset may come without a mode.
struct ZEMPResetRequest {
    bool hasMode;
    uint8_t mode;
};

// Requests of a few plain bytes whose meaning lies with their handler (0x1F, 0x22, 0x27 (first byte only), 0x35, 0x39, 0x3B,
// 0x3C, 0x6A01, 0x6E01, 0x70, 0x75, 0x7C00, 0x7C01).
struct ZEMPByteValues {
    uint8_t values[4];
};

// Requests of 16-bit values (0x77, 0x7C02, 0x7C03).
struct ZEMPWordValues {
    uint16_t values[2];
};

// Operating parameters (0x2C): a mode byte and four 32-bit values that the handler takes as f32.
struct ZEMPOperatingParameters {
    uint8_t mode;
    float values[4];
};

// 0x2C01: one 32-bit value.
struct ZEMPLongValue {
    uint32_t value;
};

// Feature switches (0x2C02).
struct ZEMPFeatureSwitches {
    uint8_t switches[4];
    uint8_t reserved[4];
};

// 0x2C11: a 16-bit value and 14 bytes.
struct ZEMPWordAndBytes {
    uint16_t value;
    uint8_t bytes[14];
};

// Satellite masks (0x3901): up to six systems of up to 39 mask bytes each.
struct ZEMPSVMaskRequest {
    static constexpr uint32_t kMaxSystems = 6;
    static constexpr uint32_t kMaxSatellites = 39;
    struct System {
        uint8_t system; // client system code
        uint8_t count;  // as received; at most kMaxSatellites of them are stored
        uint8_t satellites[kMaxSatellites];
    };
    uint8_t systemCount;
    System systems[kMaxSystems];
};

// Satellite data request (0x38).
struct ZEMPSatDataRequest {
    uint8_t operation;
    uint8_t dataType;
    uint8_t satellite;
};

// Item request (0x3F): a selector, then the item of that selector.
struct ZEMPItemRequest {
    static constexpr uint32_t kTextCapacity = 128; // 127 characters and a terminating zero
    uint8_t selector;
    uint8_t values[4]; // selector 0x22: two bytes; 0x23: four bytes
    uint8_t flag;      // selectors 0x40 and 0x42: not 0 starts, 0 stops
    bool hasTexts;     // the two texts were stored (the whole payload was below 128 bytes)
    // Each text ends with a zero; its length counts the characters kept, a zero among them too.
    uint8_t folderLength;
    uint8_t fileNameLength;
    char16_t folder[kTextCapacity];
    char16_t fileName[kTextCapacity];
};

// DGPS mode (0x62): a mode, and with a 4-byte payload a byte and a 16-bit value.
struct ZEMPDGPSMode {
    uint8_t mode;
    bool hasStation;
    uint8_t reserved;
    uint16_t station;
};

// Statistics switch (0x6B00, 0x6B01).
struct ZEMPStatsSwitch {
    uint8_t mode;
    uint8_t bytes[4];
};

// Measurement output interval (0x6E05).
struct ZEMPMeasOutputInterval {
    uint8_t mode;
    uint32_t intervalMs;
};

// NMEA options (0x7A07); the option only in the set form.
struct ZEMPNMEAOptions {
    uint8_t port;
    uint8_t option;
};

// NMEA interval and sentence mask (0x7AC0).
struct ZEMPNMEAIntervalMask {
    uint8_t port;
    uint8_t intervalSeconds;
    uint32_t sentenceMask;
};

// NMEA format options (0x7AC6): port, selector and up to three values of the selector.
struct ZEMPNMEAFormatOptions {
    uint8_t port;
    uint8_t selector;
    uint8_t values[3];
};

// Port configuration (0xBC): the port (255 = the requesting port) and nine setting bytes.
struct ZEMPPortConfig {
    uint8_t port;
    uint8_t settings[9];
};

// DGPS configuration (0x8E89), fields in wire order.
struct ZEMPDGPSConfig {
    uint8_t mode;
    uint8_t byte1;
    uint16_t word2;
    uint16_t word4;
    uint16_t word6;
    double value8;
    uint32_t long16;
    uint16_t word20;
    uint16_t word22;
    uint8_t flags; // payload byte 24
    uint8_t byte25;
};

// Satellite report request (0x8EB100) and module report request (0x8EB102): three bytes.
struct ZEMPReportRequest {
    uint8_t values[3];
};

// Configuration report (0x8EB103): up to seven pairs kept as two lists.
struct ZEMPConfigReport {
    static constexpr uint32_t kMaxPairs = 7;
    uint8_t count;
    uint8_t first[kMaxPairs];
    uint8_t second[kMaxPairs];
};

// SV list (0x8EA500): pairs of satellite and value.
struct ZEMPSVList {
    static constexpr uint32_t kMaxPairs = 39;
    uint8_t count;
    uint8_t satellites[kMaxPairs];
    uint8_t values[kMaxPairs];
};

// Raw block (0x1A00): correction bytes wrapped in a request.
struct ZEMPRawBlock {
    static constexpr uint32_t kCapacity = 2047;
    uint32_t length;
    uint8_t bytes[kCapacity];
};

using ZEMPRequestFields = std::variant<std::monostate, ZEMPResetRequest, ZEMPByteValues, ZEMPWordValues,
    ZEMPOperatingParameters, ZEMPLongValue, ZEMPFeatureSwitches, ZEMPWordAndBytes, ZEMPSVMaskRequest,
    ZEMPSatDataRequest, ZEMPItemRequest, ZEMPDGPSMode, ZEMPStatsSwitch, ZEMPMeasOutputInterval, ZEMPNMEAOptions,
    ZEMPNMEAIntervalMask, ZEMPNMEAFormatOptions, ZEMPPortConfig, ZEMPDGPSConfig, ZEMPReportRequest,
    ZEMPConfigReport, ZEMPSVList, ZEMPRawBlock>;

#pragma once
// Payload records of the module's configuration packets (ids 19, 22, 23, 26, 38). The receiver
// control edits them and sends them back as commands, so every field is named; a field without a
// name of its own is known by its field number (the number in its name or comment), which other
// components use too.
#include <cstdint>

// Configuration (id 19). The full form (sub-ID 1) carries every field but byte 91, the upper bytes
// of the two word settings and the correction-age limits other than 0 and 7; the mini form (sub-ID
// 2) carries the three masks, limit 0 and the bytes 60 to 65, 78, 92, 317 and 318.
struct ConfigRecord {
    static constexpr int kTableRows = 7;
    static constexpr int kTableColumns = 26;
    static constexpr int kTableCells = kTableRows * kTableColumns;
    static constexpr int kAgeLimits = 14;

    uint32_t reason;            // 0: the code of whoever sent it last (a command or client request)
    double doubleSetting;       // 8
    float elevationMask;        // 16, radians
    float floatSetting1;        // 20
    float signalMask;           // 24
    float pdopMask;             // 28
    float floatSetting4;        // 32
    float floatSettings5to8[4]; // 36 to 48
    int16_t shortSettings[4];   // 52 to 58
    uint8_t positionMode;       // 60
    uint8_t dgpsMode;           // 61
    uint8_t operatingParameter; // 62
    uint8_t bytes63to90[28];
    uint8_t byte91;             // not carried
    uint8_t bytes92to95[4];
    uint32_t wordSettingA;      // 96, carried as its low byte
    uint8_t settingTable[kTableRows][kTableColumns]; // cell (r, c) is configuration byte 100 + 26 r + c
    uint32_t wordSettingB;      // 284, carried as its low byte
    int16_t correctionAgeLimits[kAgeLimits]; // 288 to 314, seconds; limit k is field 288 + 2 k
    uint8_t bytes317to319[3];
    float floatSettings9to12[4]; // 320 to 332
    uint8_t byte336;
    uint8_t byte345;

    // Configuration byte N (60 to 95, 100 to 281, 317 to 319, 336 or 345) by its field number.
    template <unsigned N>
    uint8_t& Byte()
    {
        static_assert((N >= 60 && N <= 95) || (N >= 100 && N <= 281) || (N >= 317 && N <= 319) || N == 336
                || N == 345,
            "not a configuration byte");
        if constexpr (N == 60)
            return positionMode;
        else if constexpr (N == 61)
            return dgpsMode;
        else if constexpr (N == 62)
            return operatingParameter;
        else if constexpr (N <= 90)
            return bytes63to90[N - 63];
        else if constexpr (N == 91)
            return byte91;
        else if constexpr (N <= 95)
            return bytes92to95[N - 92];
        else if constexpr (N <= 281)
            return settingTable[(N - 100) / kTableColumns][(N - 100) % kTableColumns];
        else if constexpr (N <= 319)
            return bytes317to319[N - 317];
        else if constexpr (N == 336)
            return byte336;
        else
            return byte345;
    }
    template <unsigned N>
    uint8_t Byte() const
    {
        return const_cast<ConfigRecord*>(this)->Byte<N>();
    }
};

// DGPS configuration (id 22), 50 bytes.
struct DGPSConfigRecord {
    static constexpr int kSbasSatellites = 39;
    static constexpr uint8_t kFirstSbasSatellite = 120;

    uint32_t reason;   // 0
    int16_t stationId; // 4
    uint8_t source;    // 6
    uint8_t byte7;
    uint16_t field8;   // not carried
    uint8_t byte10;
    uint8_t sbasSatellites[kSbasSatellites]; // bytes 11 to 49: SBAS satellite 120 + i at index i
    uint8_t byte50;
    uint8_t byte51;
};

// Feature configuration (id 23), 6 bytes. A switch byte of 0 is disabled.
struct FeatureConfigRecord {
    uint32_t reason;
    uint8_t egpsSwitch;
    uint8_t barometerSwitch;
};

// Satellite mask (id 26), 2 + count bytes: byte i belongs to the system's i-th satellite (GPS 1 to
// 32, SBAS 120 to 158, GLONASS 1 to 24, Galileo 1 to 36, QZSS 193 to 197, BeiDou 1 to 30), 1
// enables it and 0 masks it.
struct SVMaskRecord {
    static constexpr uint8_t kMaxMasks = 39;
    uint8_t system; // system index
    uint8_t count;
    uint8_t masks[kMaxMasks];
};

// Antenna configuration (id 38), 9 bytes.
struct AntennaConfigRecord {
    uint32_t reason;
    int32_t antennaValue;
    int8_t antennaByte;
};

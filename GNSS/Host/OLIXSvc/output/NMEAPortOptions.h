#pragma once
// The NMEA output options of one client port: which sentences, how often, in which format, and the
// local time zone for ZDA. The file "NMEAStreamOpt" keeps 22 bytes per port (everything but the zone).
#include <cstdint>

class CByteReader;
class CByteWriter;

// One bit per sentence maker; the other bits select nothing.
enum NMEASentenceMask : uint32_t {
    eNMEAGGA = 0x1,
    eNMEAGLL = 0x2,
    eNMEAVTG = 0x4,
    eNMEAGSV = 0x8,
    eNMEAGSA = 0x10,
    eNMEAZDA = 0x20,
    eNMEAALM = 0x40,
    eNMEARMC = 0x80,
    eNMEAGST = 0x400,
};

struct NMEAPortOptions {
    static constexpr uint32_t kDefaultMask = 0xBF;       // GGA GLL VTG GSV GSA ZDA RMC
    static constexpr uint32_t kFlag200Mask = 0x99;       // GGA GSV GSA RMC
    static constexpr uint32_t kSentenceBits = 0x4FF;     // every bit that selects a sentence
    static constexpr uint32_t kFileRecordSize = 22;
    static constexpr uint32_t kFormatByteCount = 9;

    // Option byte bits.
    static constexpr uint8_t kWrapInZEMP = 0x01;
    static constexpr uint8_t kSecondFrequencySets = 0x20;

    uint32_t m_IntervalMs = 1000; // 0: every fix
    uint32_t m_SentenceMask = kDefaultMask;
    uint32_t m_WholeSecondMask = 0x42C; // VTG GSV ZDA GST
    uint8_t m_Options = 0;
    // The format bytes, in file order.
    uint8_t m_GGAFlags = 2;
    uint8_t m_GGADecimals = 6;
    uint8_t m_GLLFlags = 2;
    uint8_t m_GLLDecimals = 6;
    uint8_t m_VTGFlags = 0;
    uint8_t m_VTGSpeedDecimals = 1;
    uint8_t m_RMCFlags = 2;
    uint8_t m_RMCDecimals = 6;
    uint8_t m_RMCSpeedDecimals = 1;
    int8_t m_ZoneHours = 0;
    int8_t m_ZoneMinutes = 0;

    // Bits 1-4 of the option byte; 0 counts as 1.
    uint32_t Version() const;
    uint8_t& FormatByte(uint32_t index);
    uint8_t FormatByte(uint32_t index) const;
    // The format bytes that request selector 0..4 addresses: the first one's index and how many.
    static bool FormatSelector(uint32_t selector, uint32_t& first, uint32_t& count);

    // The 22-byte file record, little-endian.
    void Write(CByteWriter& writer) const;
    bool Read(CByteReader& reader);
};

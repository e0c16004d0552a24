#pragma once
// What the receiver tells clients about its versions: the service's version and build date and
// the handheld's serial and product code (read once from the platform), and the module's firmware
// version, firmware date and platform version (from the platform, then from each platform packet).
#include <cstdint>

class CHostManager;
struct PlatformRecord;

struct ReceiverVersionBlock {
    static constexpr uint32_t kSerialLength = 10;
    static constexpr uint32_t kPackedSerialBytes = 8;
    static constexpr uint32_t kTextLength = 74;

    uint32_t serviceMajor = 0;
    uint32_t serviceMinor = 0;
    uint32_t serviceBuild = 0;
    uint32_t serviceMonth = 0;
    uint32_t serviceDay = 0;
    uint32_t serviceYear = 0;
    uint8_t firmwareMajor = 0;
    uint8_t firmwareMinor = 0;
    uint32_t firmwareBuild = 0; // 16 bits used
    uint16_t firmwareYear = 0;
    uint8_t firmwareMonth = 0;
    uint8_t firmwareDay = 0;
    // The module's platform version number V, kept as V / 100 and V % 100 ("%d.%02d").
    uint8_t platformHigh = 0;
    uint8_t platformLow = 0;
    char serial[kSerialLength + 1] = {};
    // Two serial characters a byte, (16 x first + second - 48) modulo 256 (packed BCD for digits),
    // then 0xFF.
    uint8_t packedSerial[kPackedSerialBytes] = {};
    uint16_t zeroWord = 0;
    uint8_t textLength = kTextLength;
    uint8_t text[kTextLength] = {}; // all 0 but byte 9, which is 1
    uint32_t productCode = 0;
};

class CReceiverVersion {
public:
    // Reads the service, handheld and module facts from the platform and logs them.
    explicit CReceiverVersion(CHostManager& host);

    // The module's facts as its platform packet gives them.
    void TakePlatform(const PlatformRecord& platform);

    const ReceiverVersionBlock& Block() const { return m_block; }

private:
    void PackSerial();

    ReceiverVersionBlock m_block;
};

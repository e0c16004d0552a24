/*
 * Fills the version block the receiver reports. The constructor reads every field from the host
 * once, packs the serial and logs the result. TakePlatform later overwrites the module's firmware
 * and platform fields from each platform packet and leaves the service and serial fields as they
 * were read. Block hands out the one block by reference, so a reference taken earlier also sees a
 * later TakePlatform.
 */
#include "Host/OLIXSvc/receiver/ReceiverVersion.h"

#include "Host/OLIXSvc/core/HostManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"

#include <cstring>

CReceiverVersion::CReceiverVersion(CHostManager& host)
{
    ReceiverVersionBlock& b = m_block;
    host.GetServiceVersion(&b.serviceMajor, &b.serviceMinor, &b.serviceBuild);
    host.GetBuildDate(&b.serviceDay, &b.serviceMonth, &b.serviceYear);
    host.GetDeviceSerial(b.serial);
    // The terminator at index 10 caps serial at ten characters, which is exactly what PackSerial
    // reads.
    b.serial[ReceiverVersionBlock::kSerialLength] = '\0';
    b.productCode = host.GetProductCode();

    uint32_t major = 0, minor = 0, build = 0;
    host.GetFirmwareVersion(&major, &minor, &build);
    // Major and minor keep only their low 8 bits: a firmware minor of 300 would show as 44.
    b.firmwareMajor = static_cast<uint8_t>(major);
    b.firmwareMinor = static_cast<uint8_t>(minor);
    b.firmwareBuild = build;
    uint32_t year = 0, month = 0, day = 0;
    host.GetFirmwareDate(&year, &month, &day);
    b.firmwareYear = static_cast<uint16_t>(year);
    b.firmwareMonth = static_cast<uint8_t>(month);
    b.firmwareDay = static_cast<uint8_t>(day);

    b.text[9] = 1;
    // Must come after the serial is read, since it packs m_block.serial.
    PackSerial();

    CReporter::LogInfo("CReceiverState::Init SN:%s Host:v%d.%02d.%d %04d/%02d/%02d OLIX:v%d.%02d.%d %04d/%02d/%02d",
        b.serial, static_cast<int>(b.serviceMajor), static_cast<int>(b.serviceMinor), static_cast<int>(b.serviceBuild),
        static_cast<int>(b.serviceYear), static_cast<int>(b.serviceMonth), static_cast<int>(b.serviceDay),
        b.firmwareMajor, b.firmwareMinor, static_cast<int>(b.firmwareBuild), b.firmwareYear, b.firmwareMonth,
        b.firmwareDay);
}

void CReceiverVersion::TakePlatform(const PlatformRecord& platform)
{
    ReceiverVersionBlock& b = m_block;
    // firmwareVersion holds major in its top byte, minor in the next byte and build in the low 16
    // bits, so 0x01020003 gives 1.2.3.
    b.firmwareMajor = static_cast<uint8_t>(platform.firmwareVersion >> 24);
    b.firmwareMinor = static_cast<uint8_t>(platform.firmwareVersion >> 16);
    b.firmwareBuild = platform.firmwareVersion & 0xFFFF;
    b.firmwareYear = platform.buildYear;
    b.firmwareMonth = platform.buildMonth;
    b.firmwareDay = platform.buildDay;
    // An engine version of 412 becomes 4 and 12, printed as 4.12.
    b.platformHigh = static_cast<uint8_t>(platform.engineVersion / 100);
    b.platformLow = static_cast<uint8_t>(platform.engineVersion % 100);
}

void CReceiverVersion::PackSerial()
{
    uint8_t* packed = m_block.packedSerial;
    // Ten characters fill five bytes, so the last three bytes keep 0xFF.
    std::memset(packed, 0xFF, ReceiverVersionBlock::kPackedSerialBytes);
    const char* serial = m_block.serial;
    for (uint32_t i = 0; i < ReceiverVersionBlock::kSerialLength / 2; ++i) {
        const int first = static_cast<unsigned char>(serial[2 * i]);
        const int second = static_cast<unsigned char>(serial[2 * i + 1]);
        // The pair "12" gives 16 x 49 + 50 - 48 = 786, stored as 786 mod 256 = 18 = 0x12.
        // Characters other than digits give bytes that are not BCD.
        packed[i] = static_cast<uint8_t>(16 * first + second - 48);
    }
}

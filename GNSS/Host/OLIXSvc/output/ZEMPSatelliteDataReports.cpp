// Satellite masks (report 0x5901) and satellite system data (report 0x58): every data form begins with the operation 2, the data type
// and a length byte that counts the bytes after it.
#include "Host/OLIXSvc/output/ZEMPReports.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"
#include "Host/OLIXSvc/output/ZEMPFieldValues.h"
#include "Host/OLIXSvc/output/ZEMPSystemCodes.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

#include <algorithm>
#include <cstring>

namespace {

// The data forms begin with operation 2. The status form instead starts with a status code the
// caller chooses.
constexpr uint8_t kDataOperation = 2;
constexpr uint8_t kIonoType = 4;
constexpr uint8_t kUtcType = 5;
constexpr uint8_t kGpsHealthType = 3;
constexpr uint8_t kQzssHealthType = 11;

} // namespace

OLIXPacketOut* CZEMPReports::GenSVMasks0x5901(const SVMaskRecord& masks)
{
    OLIXPacketOut* packet = BeginReport(0x5901);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    const uint8_t system = zempsys::ZEMPCode(masks.system);
    // An unknown system is logged, but the report still goes out with system code 0.
    if (system == 0)
        CReporter::LogError("GenSVMasks0x5901() - Unknown sat type!");
    // A count beyond the masks a record holds is sent as the masks there are.
    const uint8_t count = std::min(masks.count, SVMaskRecord::kMaxMasks);
    w.PutU8(1);
    w.PutU8(system);
    w.PutU8(count);
    w.PutBytes(masks.masks, count);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenSatDataStatus_0x58(uint8_t statusCode, uint8_t dataType, uint8_t satellite)
{
    OLIXPacketOut* packet = BeginReport(0x58);
    if (!packet)
        return nullptr;
    // Three bytes in all, in the order given, with no length byte.
    const uint8_t bytes[] = {statusCode, dataType, satellite};
    packet->Writer().PutBytes(bytes, sizeof bytes);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenSatDataIono_0x58(const IonoRecord& iono)
{
    OLIXPacketOut* packet = BeginReport(0x58);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    // The length 40 counts the 8-byte block below plus the coefficients written as 4 bytes each.
    const uint8_t head[] = {kDataOperation, kIonoType, 0, 40};
    w.PutBytes(head, sizeof head);
    // Eight bytes written without source data precede the coefficients.
    w.PutBytes(nullptr, 8);
    for (uint32_t coefficient : iono.coefficients)
        w.PutU32(coefficient);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenSatDataUTC_0x58(const UTCParameters& utc)
{
    OLIXPacketOut* packet = BeginReport(0x58);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    // The length byte counts the 38 bytes that follow, as every other data form counts its own.
    const uint8_t head[] = {kDataOperation, kUtcType, 0, 38};
    w.PutBytes(head, sizeof head);
    w.PutBytes(nullptr, 12);
    uint32_t referenceTime;
    // Copied bytewise so that the field's bits are read as a 32-bit word, whatever its declared
    // type.
    std::memcpy(&referenceTime, &utc.referenceTime, sizeof referenceTime);
    zempfield::PutUtcParameters(w, utc, referenceTime);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenSatDataHealth_0x58(uint8_t dataType, const AlmanacHealthRecord& almanacHealth,
                                                         const HealthRecord& health)
{
    // Other data types return null before a packet is taken from the pool.
    if (dataType != kGpsHealthType && dataType != kQzssHealthType)
        return nullptr;
    OLIXPacketOut* packet = BeginReport(0x58);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    const uint8_t n = dataType == kGpsHealthType ? AlmanacHealthRecord::kGpsSatellites
                                                 : AlmanacHealthRecord::kQzssSatellites;
    // The length n + 5 counts byte0, the n health bytes, the last almanac byte, health byte 3 and
    // the 2-byte word: 1 + n + 1 + 1 + 2.
    const uint8_t head[] = {kDataOperation, dataType, 0, static_cast<uint8_t>(n + 5), almanacHealth.byte0};
    w.PutBytes(head, sizeof head);
    w.PutBytes(almanacHealth.health, n);
    w.PutU8(almanacHealth.lastByte);
    w.PutU8(health.bytes[3]);
    w.PutU16(health.word);
    return FinishReport(packet);
}

/*
 * Builds the settings, version, position and altimeter records from single packets. Take is the
 * only route to the pool: it hands back a cleared record already typed, or null. Each Convert_
 * method returns null before touching any field when an input is null or the pool has no record.
 * Otherwise it writes constants and converted packet fields into its type's field structure. The
 * constructor seeds the change counters that the measurement conversions update later; none of the
 * conversions here read them.
 */
#include "Host/OLIXSvc/recording/OLIXConv.h"

#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/PlatformPackets.h"
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/receiver/ReceiverVersion.h"
#include "Host/OLIXSvc/recording/SaturatingCast.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Radians per metre along a meridian, at 1852 m per minute of arc.
constexpr double kRadiansPerMetre = 1.5706706731410453e-7;

template <size_t N>
void CopyText(char (&field)[N], const char* text)
{
    // strncpy writes exactly N bytes: the text, then zero padding. A field longer than its literal
    // is therefore fully defined. A text of N or more characters fills the field with no
    // terminating zero.
    std::strncpy(field, text, N);
}

} // namespace

COLIXConv::COLIXConv(CDatRecordPool& pool, int (*random)()) : m_pool(pool)
{
    // Seeding happens once, here, so every later CountChange works on counters that already hold
    // their starting values.
    olixconv::SeedChangeCounters(m_counters, random);
}

CDatRecord* COLIXConv::Take(uint8_t type, uint8_t subtype)
{
    CDatRecord* record = GetFreeDatRecord(m_pool);
    // SetType runs only on a record the pool handed out. A null passes straight back to the
    // caller, and the pool has already logged the shortage.
    if (record)
        record->SetType(type, subtype);
    return record;
}

CDatRecord* COLIXConv::Convert_5_1(const CConfigPacket* config)
{
    CDatRecord* record = config ? Take(5, 1) : nullptr;
    if (!record)
        return nullptr;
    DatRecord5_1& r = record->Fields().r5_1;
    CopyText(r.b, "0001");
    r.c = 1;
    // The week comes from the time base at the moment of conversion, not from the config packet.
    r.gpsWeek = static_cast<int16_t>(CTimeBase::GetInstance()->GetWeek());
    r.maskAngle = WholeDegrees<uint8_t>(config->GetRecord().elevationMask);
    r.f = 4;
    r.tailFlag = 1;
    CopyText(r.j, "001");
    return record;
}

CDatRecord* COLIXConv::Convert_5_2(const CPlatformPacket* platform, const ReceiverVersionBlock& version)
{
    CDatRecord* record = platform ? Take(5, 2) : nullptr;
    if (!record)
        return nullptr;
    const PlatformRecord& p = platform->GetRecord();
    DatRecord5_2& r = record->Fields().r5_2;
    r.moduleVersion = static_cast<int16_t>(p.engineVersion);
    // Only the low 16 bits are kept; for example, 0x00012345 is recorded as 0x2345.
    r.moduleBuild = static_cast<int16_t>(p.firmwareVersion & 0xFFFF);
    r.firmwareMonth = p.buildMonth;
    r.firmwareDay = p.buildDay;
    r.firmwareYear = static_cast<int16_t>(p.buildYear);
    CopyText(r.b, "00000");
    CopyText(r.c, "00001");
    r.productCode = static_cast<uint8_t>(version.productCode);
    r.d = '+';
    r.e = 1;
    return record;
}

uint8_t COLIXConv::FixFlags(const PositionFix& fix)
{
    // A zero low byte of correctionsCurrent gives 0 whatever the fix type, so none of the bits
    // below are set.
    if ((fix.correctionsCurrent & 0xFF) == 0)
        return 0;
    // The low bits are 5 when precise, otherwise 4 for solutionFlag 1, 3 for solutionFlag 0, and 0
    // for anything else. The switch then adds the high bits. Example: not precise, solutionFlag 1,
    // fixType 3, secondStatus 0 gives 4 | 0x40 | 0x80 = 0xC4.
    uint8_t flags = fix.precise ? 5 : fix.solutionFlag == 1 ? 4 : fix.solutionFlag == 0 ? 3 : 0;
    switch (fix.fixType) {
    case 1:
    case 7:
        return flags | 0x10;
    case 2:
    case 8:
        return flags | 0x50;
    case 3:
    case 4:
        return flags | 0x40 | (fix.secondStatus == 0 ? 0x80 : 0);
    default:
        return flags;
    }
}

CDatRecord* COLIXConv::Convert_11_1(const CPositionFixPacket* fixPacket, const COLIXPacketBase* measurement)
{
    CDatRecord* record = fixPacket && measurement ? Take(11, 1) : nullptr;
    if (!record)
        return nullptr;
    const PositionFix& fix = fixPacket->Fix();
    DatRecord11& r = record->Fields().r11;
    // Dividing radians by pi gives semicircles; for example, a latitude of 0.5 rad is recorded as
    // about 0.159.
    r.latitude = fix.latitude / std::numbers::pi;
    r.longitude = fix.longitude / std::numbers::pi;
    r.height = fix.ellipsoidHeight;
    r.a = fix.clockBias;
    r.b = fix.clockDrift;
    r.pdop = fix.dilutions[0];
    const float east = fix.velocity[0];
    const float north = fix.velocity[1];
    r.latitudeRate = north * kRadiansPerMetre;
    // The east term is multiplied by the cosine of the latitude in radians. At 60° (cosine 0.5), 2
    // m/s east gives 2 × 1.5707e-7 × 0.5 ≈ 1.57e-7.
    r.eastTerm = east * kRadiansPerMetre * std::cos(fix.latitude);
    r.upVelocity = fix.velocity[2];
    // Seconds of week become milliseconds; for example, 345600.25 s is recorded as 345600250.
    r.timeOfWeekMs = SaturatingCast<uint32_t>(fix.timeOfWeek * 1000.0);
    r.fixFlags = FixFlags(fix);
    // The count is capped at the fix's list room, and the same capped count bounds both copies
    // below, so neither reads past the fix's lists.
    r.count = std::min<uint8_t>(fix.usedCount, PositionFix::kSatelliteRoom);
    std::copy_n(fix.usedChannels, r.count, r.firstList);
    std::copy_n(fix.usedNumbers, r.count, r.secondList);
    return record;
}

CDatRecord* COLIXConv::Convert_30_3(const CConfigPacket* config)
{
    CDatRecord* record = config ? Take(30, 3) : nullptr;
    if (!record)
        return nullptr;
    const ConfigRecord& c = config->GetRecord();
    DatRecord30& r = record->Fields().r30;
    r.groupCount = 3;
    r.group1Length = 8;
    r.group2Length = 3;
    r.angleDeg = WholeDegrees<uint8_t>(c.elevationMask);
    r.setting1 = SaturatingCast<uint8_t>(c.pdopMask);
    r.setting2 = SaturatingCast<uint8_t>(c.signalMask);
    r.group3Length = 8;
    return record;
}

CDatRecord* COLIXConv::Convert_34_0(const AltimeterStatus& altimeter, uint16_t gpsWeek, uint32_t secondsOfWeek)
{
    // No packet is needed here, so the only null return is an empty pool. The record always
    // carries exactly one entry.
    CDatRecord* record = Take(34, 0);
    if (!record)
        return nullptr;
    DatRecord34& r = record->Fields().r34;
    r.version = 2;
    r.gpsWeek = gpsWeek;
    r.count = 1;
    DatRecord34::Entry& entry = r.entries[0];
    entry.secondsOfWeek = secondsOfWeek;
    entry.pressurePa = altimeter.pressure;
    entry.altitude = altimeter.altitude;
    // The value kept at 20 goes before the one at 16.
    entry.altimeterValue2 = altimeter.values[1];
    entry.altimeterValue3 = altimeter.values[0];
    // Any nonzero calibration value marks the entry valid.
    entry.valid = altimeter.calibrated != 0;
    return record;
}

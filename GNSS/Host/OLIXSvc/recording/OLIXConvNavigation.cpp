// The navigation records: UTC and ionosphere (15/0), GPS ephemeris (21/0) and GLONASS ephemeris
// (28/0), each from the named fields of the module's navigation payloads.
#include "Host/OLIXSvc/recording/OLIXConv.h"

#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"
#include "Host/OLIXSvc/recording/SaturatingCast.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <numbers>

namespace {

// GLONASS navigation packets carry sub id 1. Convert_28_0 turns away every other sub id.
constexpr double kPi = std::numbers::pi;
constexpr uint32_t kGlonassSubId = 1;

// The recorded files number the ephemeris fields by their offset in the navigation payload, where
// each system's block starts at 8; these pin the fields read below to those offsets.
constexpr size_t kBlockStart = 8;
static_assert(offsetof(NavRecord, gps) == kBlockStart);
static_assert(kBlockStart + offsetof(GpsEphemeris, clockWord34) == 40);
static_assert(kBlockStart + offsetof(GpsEphemeris, clockBytes38) == 44);
static_assert(kBlockStart + offsetof(GpsEphemeris, orbit) == 48);
static_assert(kBlockStart + offsetof(GpsEphemeris, orbit) + offsetof(OrbitPart, singles) == 160);
static_assert(kBlockStart + offsetof(GpsEphemeris, orbit) + offsetof(OrbitPart, perSatelliteWord) == 196);
static_assert(kBlockStart + offsetof(GpsEphemeris, ephemerisSatellite) == 200);
static_assert(kBlockStart + offsetof(GlonassEphemeris, values114) == 120);
static_assert(kBlockStart + offsetof(GlonassEphemeris, words134) == 140);
static_assert(kBlockStart + offsetof(GlonassEphemeris, byte142) == 148);
static_assert(kBlockStart + offsetof(GlonassEphemeris, slotNumber) == 151);
static_assert(kBlockStart + offsetof(GlonassEphemeris, value146) == 152);
static_assert(kBlockStart + offsetof(GlonassEphemeris, bytes148) == 154);
static_assert(offsetof(UTCParameters, value8) == 8 && offsetof(UTCParameters, leapSeconds) == 16);
static_assert(offsetof(UTCParameters, leapSecondsAfterChange) == 24);

double AsFloat(uint32_t bits)
{
    // The bits are read as a float and widened to double; for example, 0x3F800000 gives 1.0.
    return std::bit_cast<float>(bits);
}

} // namespace

CDatRecord* COLIXConv::Convert_15_0(const CIonoPacket* ionoPacket, const CUTCPacket* utcPacket)
{
    CDatRecord* record = ionoPacket && utcPacket ? Take(15, 0) : nullptr;
    if (!record)
        return nullptr;
    const IonoRecord& iono = ionoPacket->GetRecord();
    const UTCParameters& utc = utcPacket->GetRecord();
    DatRecord15& r = record->Fields().r15;
    for (int i = 0; i < 8; ++i)
        r.ionosphere[i] = AsFloat(iono.coefficients[i]);
    r.utcA = AsFloat(utc.value8);
    std::memcpy(&r.utcB, utc.bytes0, sizeof r.utcB);
    r.utcC = utc.referenceTime;
    r.leapSeconds = utc.leapSeconds;
    r.futureLeapSeconds = utc.leapSecondsAfterChange;
    // The GPS seconds are taken at the ionosphere packet's receive time, not at the time of
    // conversion.
    r.gpsSeconds = CTimeBase::GetInstance()->GetGPSSecondsAt(ionoPacket->GetReceiveTime());
    // These three values are narrowed to their low byte; for example, a week of 2300 is recorded
    // as 252.
    r.utcWeek = static_cast<uint8_t>(utc.referenceWeek);
    r.leapWeek = static_cast<uint8_t>(utc.leapChangeWeek);
    r.leapDay = static_cast<uint8_t>(utc.leapChangeDay);
    return record;
}

CDatRecord* COLIXConv::Convert_21_0(const CNavPacket* nav)
{
    CDatRecord* record = nav ? Take(21, 0) : nullptr;
    if (!record)
        return nullptr;
    const GpsEphemeris& e = nav->GetRecord().gps;
    const OrbitPart& o = e.orbit;
    DatRecord21& r = record->Fields().r21;
    r.satellite = e.ephemerisSatellite;
    r.b = static_cast<int16_t>(e.clockWord34);
    r.c = static_cast<int16_t>(e.clockWord36);
    r.e = static_cast<uint8_t>(o.perSatelliteWord);
    r.f = SaturatingCast<int32_t>(e.timeValue);
    r.g = SaturatingCast<int32_t>(e.clockTime14);
    r.h = SaturatingCast<int32_t>(o.singles[2]);
    // The entries divided by kPi turn radians into semicircles. The 19 values are copied as one
    // block in this order.
    const double values[19] = {
        e.clockValue6, e.clockValue18, e.clockValue22, e.clockValue26, o.singles[3], // J to N
        o.doubles[0] / kPi, o.doubles[1] / kPi, o.singles[4] / kPi,                   // P, Q, R
        o.doubles[2], o.singles[5] / kPi, o.doubles[3], o.singles[6] / kPi,           // S to V
        o.doubles[4] / kPi, o.singles[7] / kPi, o.doubles[5] / kPi, o.singles[8],     // W to Z
        o.doubles[6] / kPi, o.doubles[7] / kPi, o.doubles[8] / kPi,                   // AA to AC
    };
    std::memcpy(r.values, values, sizeof values);
    const uint8_t* b = e.clockBytes38; // payload bytes 44 to 47
    // Bit 0 comes from b[1] bit 0, bits 1 and 2 from b[0], bits 4 to 9 from b[3], bit 10 from
    // o.byte bit 0, and bits 11 to 14 from b[2]; bit 3 stays 0. Example: b = {0x02, 0x01, 0x05,
    // 0x3F} and o.byte 1 give 0x2FF5.
    r.flags = (b[1] & 0x01u) | (b[0] & 0x03u) << 1 | (b[3] & 0x3Fu) << 4 | (o.byte & 0x01u) << 10 |
        (b[2] & 0x0Fu) << 11;
    return record;
}

CDatRecord* COLIXConv::Convert_28_0(const CNavPacket* nav)
{
    CDatRecord* record = nav && nav->GetSubId() == kGlonassSubId ? Take(28, 0) : nullptr;
    if (!record)
        return nullptr;
    const GlonassEphemeris& g = nav->GetRecord().glonass;
    const uint8_t* bytes = g.bytes148; // payload bytes 154 to 166
    DatRecord28& r = record->Fields().r28;
    r.version = 2;
    DatRecord28::Version2& v = r.v2;
    v.slot = g.slotNumber;
    v.value1 = g.words134[0];
    v.value2 = g.values114[0];
    v.value3 = g.words134[3];
    // The value is divided by 900 and truncated; for example, 2700 gives a time index of 3.
    v.timeIndex = static_cast<uint8_t>(g.values114[3] / 900);
    v.value4 = static_cast<uint8_t>(g.value146);
    // The result is nonzero when any of the six bytes is nonzero.
    v.statusOr = bytes[12] | bytes[11] | bytes[10] | bytes[9] | bytes[3] | bytes[2];
    v.value5 = g.values114[2];
    const uint8_t status[6] = {g.byte142, g.byte143, static_cast<uint8_t>(g.byte144), bytes[8], bytes[0], bytes[1]};
    std::memcpy(v.status, status, sizeof status);
    // Payload doubles 8 to 112, with 96 and 112 moved ahead of their neighbours.
    const int order[14] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 9, 10, 13, 12};
    // Each output slot i takes payload double order[i]; for example, v.values[9] holds
    // values2[11].
    for (int i = 0; i < 14; ++i)
        v.values[i] = g.values2[order[i]];
    return record;
}

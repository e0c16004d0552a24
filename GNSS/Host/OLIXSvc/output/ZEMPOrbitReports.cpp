// Reports of one satellite's almanac or ephemeris: the almanac and ephemeris forms of satellite
// system data (0x58) and the ephemeris status (0x5B).
//
// The module's own descriptions of these reports count the packet's bytes as the packet lies in
// the module's memory: the satellite number and system index, then the system's block from byte
// 8, every field at its natural alignment (a double at a multiple of 8, a float or u32 at one of
// 4, a u16 at an even byte). The fields below are chosen by that reading of the record; see the
// ZEMP output section of docs/architecture.md.
#include "Host/OLIXSvc/output/ZEMPReports.h"

#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/output/ZEMPFieldValues.h"
#include "Host/OLIXSvc/recording/SignalCodes.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t kDataOperation = 2;
constexpr double kPerPi = 0.3183098861837907; // radians to semicircles
constexpr uint32_t kSecondsPerWeek = 604800;

// System indices of the packets' byte 1.
enum : uint8_t { eGps = 0, eSbas = 1, eGlonass = 2, eGalileo = 3, eQzss = 4, eBeiDou = 5 };

// Data types of the almanac and ephemeris forms.
enum : uint8_t {
    eGpsAlmanacRequest = 2, eGlonassAlmanac = 7, eGlonassEphemeris = 8, eQzssEphemeris = 10,
    eSbasAlmanac = 12, eSbasEphemeris = 13, eGalileoEphemeris = 15, eBeiDouEphemeris = 19,
    eKeplerAlmanac = 20, eGpsEphemeris = 21,
};

float AsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void PutHead(CByteWriter& w, uint8_t type, uint8_t satellite, uint8_t length)
{
    const uint8_t head[] = {kDataOperation, type, satellite, length};
    w.PutBytes(head, sizeof head);
}

template <size_t N>
void PutDoubles(CByteWriter& w, const double (&values)[N])
{
    for (double value : values)
        w.PutDouble(value);
}

// The orbit values both Keplerian ephemeris forms send from the orbit's fourth single on; angles
// and rates in semicircles.
void PutOrbit(CByteWriter& w, const OrbitPart& o)
{
    const double* d = o.doubles;
    const float* s = o.singles;
    for (double value : {double(s[3]), d[0] * kPerPi, d[1] * kPerPi, s[4] * kPerPi, d[2], s[5] * kPerPi, d[3],
                         s[6] * kPerPi, d[4] * kPerPi, s[7] * kPerPi, d[5] * kPerPi, double(s[8]), d[6] * kPerPi,
                         d[7] * kPerPi, d[8] * kPerPi})
        w.PutDouble(value);
}

// The 10-bit code of the BeiDou flags word: the integer part of the single-precision product,
// its low ten bits in two's complement when negative; 0 when the product is not finite.
uint32_t BeiDouCode(float value)
{
    const float product = value * 1e10f;
    if (!std::isfinite(product))
        return 0;
    const double low = std::fmod(std::trunc(double(product)), 1024.0);
    return static_cast<uint32_t>(static_cast<int32_t>(low) + 1024) & 1023;
}

uint32_t EphemerisFlags(uint8_t system, const GpsEphemeris& g)
{
    const uint8_t* b = g.clockBytes38;
    switch (system) {
    case eGps:
    case eQzss: {
        const uint32_t word = (((((b[2] & 15u) * 2 + (g.orbit.byte & 1u)) * 64 + (b[3] & 63u)) * 8 + (b[0] & 3u)) * 2) +
                              (b[1] & 1u);
        return system == eQzss ? word + 0x10000 : word;
    }
    case eBeiDou:
        return (((BeiDouCode(AsFloat(g.clockValue10)) * 32 + (b[2] & 15u)) * 128 + (b[3] & 63u)) * 16) + 1;
    default:
        return 0;
    }
}

// The SBAS almanac and ephemeris forms: the block's doubles, a 32-bit value, a word and two bytes.
template <size_t N>
void PutSbasForm(CByteWriter& w, uint8_t type, uint8_t satellite, const double (&values)[N], uint32_t value,
                 uint16_t word, uint8_t first, uint8_t second)
{
    PutHead(w, type, satellite, static_cast<uint8_t>(N * 8 + 8));
    PutDoubles(w, values);
    w.PutU32(value);
    w.PutU16(word);
    w.PutU8(first);
    w.PutU8(second);
}

void PutKeplerAlmanac(CByteWriter& w, uint8_t type, const AlmanacRecord& a)
{
    const KeplerAlmanac& k = a.kepler;
    const bool valid = !(k.almanacTimeValue < 0.0f);
    PutHead(w, type, a.satelliteNumber, 105);
    const uint8_t system[] = {a.satelliteNumber, olixconv::MapSignalSystem(a.systemIndex), 3, k.byte74};
    w.PutBytes(system, sizeof system);
    w.PutU16(k.health);
    w.PutValue16(k.value72);
    w.PutDouble(valid ? double(k.almanacTimeValue) : -1.0);
    if (valid) {
        for (float value : {k.referenceTime, k.eccentricity, k.inclination, k.rateOfRightAscension, k.sqrtSemiMajorAxis,
                            k.rightAscension, k.argumentOfPerigee, k.meanAnomaly, k.clockBias, k.clockDrift})
            w.PutDouble(value);
        w.PutDouble(0.0);
    } else {
        w.PutBytes(nullptr, 88);
    }
    w.PutU8(valid ? k.galileoByte85 : 0);
}

void PutKeplerEphemeris(CByteWriter& w, uint8_t type, const NavRecord& n)
{
    const GpsEphemeris& g = n.gps;
    PutHead(w, type, n.satelliteNumber, 177);
    const uint8_t satellite[] = {g.ephemerisSatellite, olixconv::MapSignalSystem(n.systemIndex), g.bytes194[1]};
    w.PutBytes(satellite, sizeof satellite);
    w.PutU16(g.clockWord34);
    w.PutU16(g.clockWord36);
    w.PutU16(g.orbit.perSatelliteWord);
    for (float time : {g.timeValue, g.clockTime14, g.orbit.singles[2]})
        w.PutU32(zempfield::Clamped<uint32_t>(time));
    for (float value : {g.clockValue6, g.clockValue18, g.clockValue22, g.clockValue26})
        w.PutDouble(value);
    PutOrbit(w, g.orbit);
    w.PutU32(EphemerisFlags(n.systemIndex, g));
}

void PutGalileoEphemeris(CByteWriter& w, const NavRecord& n)
{
    const GalileoEphemeris& e = n.galileo;
    PutHead(w, eGalileoEphemeris, n.satelliteNumber, 182);
    w.PutU8(e.byte3);
    w.PutU16(e.pair159.word);
    w.PutU32(e.pair159.value);
    w.PutU16(e.orbit.perSatelliteWord);
    w.PutU32(zempfield::Clamped<uint32_t>(e.orbit.singles[2]));
    PutOrbit(w, e.orbit);
    w.PutU8(e.byte169);
    const uint8_t* a = e.bytes170;
    const uint8_t* b = e.bytes173;
    w.PutU16(static_cast<uint16_t>((a[0] & 3) * 128 + (b[0] & 1) * 64 + (a[1] & 3) * 16 + (b[1] & 1) * 8 +
                                   (a[2] & 3) * 2 + (b[2] & 1)));
    w.PutU32(e.value179);
    PutDoubles(w, e.values183);
    w.PutU8(static_cast<uint8_t>(e.byte215));
    w.PutDouble(e.value216);
    w.PutU8(static_cast<uint8_t>(e.byte224));
}

void PutGlonassEphemeris(CByteWriter& w, const NavRecord& n)
{
    const GlonassEphemeris& e = n.glonass;
    PutHead(w, eGlonassEphemeris, n.satelliteNumber, 158);
    PutDoubles(w, e.values2);
    for (uint32_t value : e.values114)
        w.PutU32(value);
    for (uint16_t word : e.words134)
        w.PutU16(word);
    const uint8_t bytes[] = {e.byte142, e.byte143, static_cast<uint8_t>(e.byte144), e.slotNumber,
                             static_cast<uint8_t>(e.value146)};
    w.PutBytes(bytes, sizeof bytes);
    w.PutBytes(e.bytes148, sizeof e.bytes148);
}

// The form an ephemeris request's data type names; type 0 takes the packet's own system.
uint8_t EphemerisType(uint8_t dataType, uint8_t system)
{
    constexpr uint8_t kBySystem[] = {eGpsEphemeris, eSbasEphemeris, eGlonassEphemeris, eGalileoEphemeris,
                                     eQzssEphemeris, eBeiDouEphemeris};
    if (dataType == 0)
        return system < sizeof kBySystem ? kBySystem[system] : 0;
    return dataType == 6 ? uint8_t(eGpsEphemeris) : dataType;
}

// The six fields of the ephemeris status block.
struct StatusBlock {
    float a = -1.0f;
    uint8_t b = 0, c = 0;
    float d = 0.0f;
    uint8_t e = 0;
    float f = 0.0f;
};

// The block of the packet's system, or the empty block when its condition fails, the system has no
// block or its block exists only in the newer framing.
StatusBlock EphemerisStatus(const NavRecord& n, bool newer)
{
    switch (n.systemIndex) {
    case eGps: case eQzss: case eBeiDou: {
        const GpsEphemeris& g = n.gps;
        if (g.timeValue > 0.0f)
            return {g.timeValue, g.clockBytes38[3], static_cast<uint8_t>(g.orbit.perSatelliteWord), g.orbit.singles[2],
                    g.orbit.byte, AsFloat(g.clockValue30)};
        break;
    }
    case eSbas: {
        const SbasEphemeris& s = n.sbas;
        if (newer && s.value90 <= kSecondsPerWeek)
            return {float(s.value90), 0, s.byte96, float(s.value90), 0, float(static_cast<int8_t>(s.byte97))};
        break;
    }
    case eGlonass: {
        const GlonassEphemeris& e = n.glonass;
        if (newer && e.values114[0] <= kSecondsPerWeek)
            return {float(e.values114[0]), e.bytes148[8], e.bytes148[4], float(e.values114[1]), 0, 0.0f};
        break;
    }
    case eGalileo: {
        const GalileoEphemeris& e = n.galileo;
        const float time = e.orbit.singles[2];
        if (newer && time >= 0.0f && time <= float(kSecondsPerWeek))
            return {float(e.pair159.value), e.bytes170[0], static_cast<uint8_t>(e.orbit.perSatelliteWord), time, 0, 0.0f};
        break;
    }
    default:
        break;
    }
    return {};
}

} // namespace

OLIXPacketOut* CZEMPReports::GenSatDataAlmanac_0x58(uint8_t dataType, const AlmanacRecord& almanac)
{
    OLIXPacketOut* packet = BeginReport(0x58);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    switch (dataType) {
    case eGpsAlmanacRequest:
    case eKeplerAlmanac:
        PutKeplerAlmanac(w, eKeplerAlmanac, almanac);
        break;
    case 9: case 14: case 18:
        PutKeplerAlmanac(w, dataType, almanac);
        break;
    case eGlonassAlmanac: {
        const GlonassAlmanac& g = almanac.glonass;
        PutHead(w, eGlonassAlmanac, almanac.satelliteNumber, 70);
        PutDoubles(w, g.values2);
        w.PutU16(g.word66);
        const uint8_t bytes[] = {g.byte68, g.byte69, g.byte70, static_cast<uint8_t>(g.byte71)};
        w.PutBytes(bytes, sizeof bytes);
        break;
    }
    case eSbasAlmanac: {
        const SbasAlmanac& s = almanac.sbas;
        PutSbasForm(w, eSbasAlmanac, almanac.satelliteNumber, s.values2, s.value50, s.word54, s.byte56, s.byte57);
        break;
    }
    default:
        w.PutU8(kDataOperation);
    }
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenSatDataEphemeris_0x58(uint8_t dataType, const NavRecord& nav)
{
    OLIXPacketOut* packet = BeginReport(0x58);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    const uint8_t type = EphemerisType(dataType, nav.systemIndex);
    switch (type) {
    case eGpsEphemeris: case eQzssEphemeris: case eBeiDouEphemeris:
        PutKeplerEphemeris(w, type, nav);
        break;
    case eSbasEphemeris: {
        const SbasEphemeris& s = nav.sbas;
        PutSbasForm(w, eSbasEphemeris, nav.satelliteNumber, s.values2, s.value90, s.word94, s.byte96, s.byte97);
        break;
    }
    case eGlonassEphemeris:
        PutGlonassEphemeris(w, nav);
        break;
    case eGalileoEphemeris:
        PutGalileoEphemeris(w, nav);
        break;
    default:
        w.PutU8(kDataOperation);
    }
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenSatStatus_0x5B(const NavRecord& nav)
{
    OLIXPacketOut* packet = BeginReport(0x5B);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    w.PutU8(nav.satelliteNumber);
    if (m_newerFraming)
        w.PutU8(nav.systemIndex);
    const StatusBlock block = EphemerisStatus(nav, m_newerFraming);
    w.PutFloat(block.a);
    w.PutU8(block.b);
    w.PutU8(block.c);
    w.PutFloat(block.d);
    w.PutU8(block.e);
    w.PutFloat(block.f);
    return FinishReport(packet);
}

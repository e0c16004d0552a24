/*
 * Gives the navigation-data packets their payload codecs, log names and descriptions. Most codecs
 * come from one walk template per record, run by both DecodeWith and EncodeWith so that reading
 * and writing share the wire order. The raw navigation packet instead calls the byte reader and
 * writer directly. For almanac, ephemeris and almanac-health packets the sub-ID is the module
 * system code, and it selects which block of the record travels. Nested blocks such as the orbit
 * part and the UTC parameters have walks of their own, reused by the ephemerides and the Galileo
 * system data.
 */
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"

#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/module-protocol/PayloadIo.h"
#include "Host/OLIXSvc/module-protocol/SatelliteNames.h"

namespace {

// Module system codes.
enum : uint32_t { eGps = 0, eGlonass = 1, eSbas = 2, eGalileo = 3, eQzss = 4, eBeiDou = 5 };

// A byte on the wire kept zero-extended in 32 bits.
template <class Io, class V>
void WalkByteIn32(Io& io, V& value)
{
    // Decoding reads one byte and widens it; encoding writes only the low 8 bits, so a stored
    // 0x1FF goes out as 0xFF.
    if constexpr (Io::kDecoding) {
        uint8_t byte = 0;
        io(byte);
        value = byte;
    } else {
        io(static_cast<uint8_t>(value));
    }
}

template <class Io, class W>
void WalkWordAndValue(Io& io, W& w)
{
    io(w.word);
    io(w.value);
}

template <class Io, class O>
void WalkOrbit(Io& io, O& o)
{
    // 14 doubles, 9 floats, a u16 and a byte: 112 + 36 + 2 + 1 = 151 bytes.
    io(o.doubles);
    io(o.singles);
    io(o.perSatelliteWord);
    io(o.byte);
}

template <class Io, class U>
void WalkUTC(Io& io, U& u)
{
    // 8 + 4 + 4 + 5 × 2 + 1 = 27 bytes.
    io(u.bytes0);
    io(u.value8);
    io(u.referenceTime);
    io(u.leapSeconds);
    io(u.referenceWeek);
    io(u.leapChangeWeek);
    io(u.leapChangeDay);
    io(u.leapSecondsAfterChange);
    io(u.byte26);
}

template <class Io, class K>
void WalkKeplerAlmanac(Io& io, K& k, bool galileo)
{
    io(k.eccentricity);
    io(k.referenceTime);
    io(k.inclination);
    io(k.rateOfRightAscension);
    io(k.sqrtSemiMajorAxis);
    io(k.rightAscension);
    io(k.argumentOfPerigee);
    io(k.meanAnomaly);
    io(k.clockBias);
    io(k.clockDrift);
    io(k.values42);
    io(k.almanacTimeValue);
    io(k.week);
    io(k.value72);
    io(k.byte74);
    io(k.byte75);
    io(k.byte76);
    io(k.health);
    // The Galileo tail adds 7 bytes, taking the block from offset 79 to 86.
    if (galileo) {
        io(k.galileoValue79);
        io(k.galileoByte83);
        io(k.galileoByte84);
        io(k.galileoByte85);
    }
}

// The satellite header, then the block of the module system code; above 5 the header alone,
// which decodes but does not encode.
template <class Io, class R>
void WalkAlmanac(Io& io, R& r, uint32_t systemCode)
{
    io(r.satelliteNumber);
    io(r.systemIndex);
    // Galileo almanacs share the Kepler layout, unlike Galileo ephemerides, which have a block of
    // their own.
    switch (systemCode) {
    case eGps: case eGalileo: case eQzss: case eBeiDou:
        return WalkKeplerAlmanac(io, r.kepler, systemCode == eGalileo);
    case eGlonass:
        io(r.glonass.values2);
        io(r.glonass.word66);
        io(r.glonass.byte68);
        io(r.glonass.byte69);
        io(r.glonass.byte70);
        return io(r.glonass.byte71);
    case eSbas:
        io(r.sbas.values2);
        io(r.sbas.value50);
        io(r.sbas.word54);
        io(r.sbas.byte56);
        return io(r.sbas.byte57);
    default:
        if constexpr (!Io::kDecoding)
            io.Fail();
    }
}

template <class Io, class G>
void WalkGpsEphemeris(Io& io, G& g)
{
    io(g.timeValue);
    io(g.clockValue6);
    io(g.clockValue10);
    io(g.clockTime14);
    io(g.clockValue18);
    io(g.clockValue22);
    io(g.clockValue26);
    io(g.clockValue30);
    io(g.clockWord34);
    io(g.clockWord36);
    io(g.clockBytes38);
    // The orbit part starts at offset 42 and ends at 193, where the satellite byte sits; the six
    // trailing bytes end the block at 200.
    WalkOrbit(io, g.orbit);
    io(g.ephemerisSatellite);
    io(g.bytes194);
}

template <class Io, class G>
void WalkGlonassEphemeris(Io& io, G& g)
{
    // The doubles run from offset 2 to 114, the u32s to 134, the words to 142, the single bytes
    // and the i16 to 148, and the last 13 bytes to 161.
    io(g.values2);
    io(g.values114);
    io(g.words134);
    io(g.byte142);
    io(g.byte143);
    io(g.byte144);
    io(g.slotNumber);
    io(g.value146);
    io(g.bytes148);
}

template <class Io, class G>
void WalkGalileoEphemeris(Io& io, G& g)
{
    io(g.satelliteNumber);
    io(g.byte3);
    io(g.value4);
    WalkOrbit(io, g.orbit);
    WalkWordAndValue(io, g.pair159);
    io(g.word165);
    io(g.byte167);
    io(g.byte168);
    io(g.byte169);
    io(g.bytes170);
    io(g.bytes173);
    io(g.bytes176);
    io(g.value179);
    io(g.values183);
    // These three fields take one wire byte each although they are kept in 32 bits; the offsets
    // 215, 224 and 225 count that single byte.
    WalkByteIn32(io, g.byte215);
    io(g.value216);
    WalkByteIn32(io, g.byte224);
    WalkByteIn32(io, g.byte225);
    io(g.byte226);
    io(g.word227);
}

template <class Io, class R>
void WalkNav(Io& io, R& r, uint32_t systemCode)
{
    io(r.satelliteNumber);
    io(r.systemIndex);
    switch (systemCode) {
    case eGps: case eQzss: case eBeiDou:
        return WalkGpsEphemeris(io, r.gps);
    case eGlonass:
        return WalkGlonassEphemeris(io, r.glonass);
    case eSbas:
        // 11 doubles from offset 2 reach 90; the u32, the word and the two bytes end the SBAS
        // block at 98.
        io(r.sbas.values2);
        io(r.sbas.value90);
        io(r.sbas.word94);
        io(r.sbas.byte96);
        return io(r.sbas.byte97);
    case eGalileo:
        return WalkGalileoEphemeris(io, r.galileo);
    default:
        if constexpr (!Io::kDecoding)
            io.Fail();
    }
}

template <class Io, class R>
void WalkIono(Io& io, R& r)
{
    io(r.coefficients);
    io(r.byte32);
}

template <class Io, class R>
void WalkGPSMessage(Io& io, R& r)
{
    io(r.byte0);
    io(r.value1);
    io(r.word5);
    io(r.message);
}

template <class Io, class R>
void WalkAlmanacHealth(Io& io, R& r, uint32_t subId)
{
    io(r.byte0);
    // The sub-ID is compared with system codes: GPS gives 1 + 32 + 1 = 34 bytes, QZSS 1 + 5 + 1 =
    // 7 using the first 5 health slots, and any other sub-ID only the first and last bytes.
    const size_t satellites = subId == eGps ? AlmanacHealthRecord::kGpsSatellites
                            : subId == eQzss ? AlmanacHealthRecord::kQzssSatellites
                                             : 0;
    io.Each(satellites, [&](size_t i) { io(r.health[i]); });
    io(r.lastByte);
}

template <class Io, class R>
void WalkWAASMessage(Io& io, R& r)
{
    io(r.value0);
    io(r.messageWords);
    io(r.word36);
    io(r.byte38);
    io(r.byte39);
    io(r.byte40);
}

template <class Io, class R>
void WalkWAASIono(Io& io, R& r)
{
    io(r.values0);
    // Grid point i's three values sit together on the wire at offset 56 + 4i, so point 200 starts
    // at 856 and the last byte is 860.
    io.Each(WAASIonoRecord::kGridPoints, [&](size_t i) {
        io(r.gridValues[i]);
        io(r.gridFirstBytes[i]);
        io(r.gridSecondBytes[i]);
    });
    io(r.lastByte);
}

template <class Io, class R>
void WalkGalSysData(Io& io, R& r)
{
    io(r.byte0);
    io(r.byte1);
    io(r.byte2);
    io(r.value3);
    WalkWordAndValue(io, r.pair7);
    io(r.values13);
    io(r.bytes37);
    // The UTC parameters occupy offsets 42 to 68, in the same 27-byte layout as id 7.
    WalkUTC(io, r.utc);
    io(r.values69);
    io(r.value85);
    io(r.word89);
    io(r.byte91);
    io(r.byte92);
}
int SatelliteLogName(char* buffer, size_t capacity, const char* prefix, uint8_t systemIndex, uint8_t number)
{
    char name[8];
    FormatSVName(systemIndex, number, name);
    // The log name is the prefix followed by the satellite name built from the system index and
    // number.
    return FormatText(buffer, capacity, "%s%s", prefix, name);
}
} // namespace

int CAlmanacPacket::GetLogName(char* buffer, size_t capacity) const
{
    return SatelliteLogName(buffer, capacity, "Alm", m_record.systemIndex, m_record.satelliteNumber);
}

int CNavPacket::GetLogName(char* buffer, size_t capacity) const
{
    return SatelliteLogName(buffer, capacity, "Nav", m_record.systemIndex, m_record.satelliteNumber);
}

int CAlmanacHealthPacket::GetLogName(char* buffer, size_t capacity) const
{
    switch (m_subId) {
    // GPS (sub-ID 0) logs as AlhG, QZSS (4) as AlhQ, and anything else as plain Alh.
    case 0: return FormatText(buffer, capacity, "Alh%c", 'G');
    case 4: return FormatText(buffer, capacity, "Alh%c", 'Q');
    default: return FormatText(buffer, capacity, "%s", "Alh");
    }
}

int CAlmanacHealthPacket::Describe(char* buffer, size_t capacity) const
{
    const char* text = m_subId == 0 ? "Almanac Health Packet (GPS)"
                     : m_subId == 4 ? "Almanac Health Packet (QZSS)"
                                    : "Unknown";
    return FormatText(buffer, capacity, "%s", text);
}

int CRawNavPacket::GetLogName(char* buffer, size_t capacity) const
{
    return FormatText(buffer, capacity, "RawNav%d", m_record.byte41);
}

bool CRawNavPacket::DecodePayload(CByteReader& reader)
{
    bool ok = true;
    // Once a read fails, the && skips every later read and ok stays false.
    for (uint32_t& word : m_record.words)
        ok = ok && reader.GetU32(word).ok;
    // byte43 is read unsigned and then cast, so a wire 0xFF becomes -1.
    uint8_t byte43 = 0;
    ok = ok && reader.GetU8(m_record.byte40).ok && reader.GetU8(m_record.byte41).ok && reader.GetU8(m_record.byte42).ok
      && reader.GetU8(byte43).ok && reader.GetU8(m_record.byte44).ok;
    m_record.byte43 = static_cast<int8_t>(byte43);
    return ok;
}

bool CRawNavPacket::EncodePayload(CByteWriter& writer) const
{
    // Ten words and five bytes make the 45-byte payload; no single put is checked, and the
    // writer's failed state is tested once after all of them.
    for (uint32_t word : m_record.words)
        writer.PutU32(word);
    writer.PutU8(m_record.byte40);
    writer.PutU8(m_record.byte41);
    writer.PutU8(m_record.byte42);
    // The signed byte goes out as its two's-complement byte, so -1 becomes 0xFF.
    writer.PutU8(static_cast<uint8_t>(m_record.byte43));
    writer.PutU8(m_record.byte44);
    return !writer.Failed();
}

uint32_t ModuleSystemCode(uint32_t systemIndex)
{
    // Entry i is the module code of system index i: index 1 (SBAS) gives code 2 and index 2
    // (GLONASS) gives code 1; indices from 6 up give 0, the GPS code.
    static constexpr uint32_t kCodes[] = {eGps, eSbas, eGlonass, eGalileo, eQzss, eBeiDou};
    return systemIndex < std::size(kCodes) ? kCodes[systemIndex] : 0;
}

// Each expansion defines both codec methods from one walk expression, which sees the class's
// m_record and m_subId and the io of the lambda.
#define OLIX_PAYLOAD_CODEC(Class, walk)                                                                  \
    bool Class::DecodePayload(CByteReader& reader)                                                      \
    {                                                                                                    \
        return DecodeWith(reader, [&](auto& io) { walk; });                                              \
    }                                                                                                    \
    bool Class::EncodePayload(CByteWriter& writer) const                                                \
    {                                                                                                    \
        return EncodeWith(writer, [&](auto& io) { walk; });                                              \
    }

// The almanac and ephemeris codecs pass m_subId as the module system code that picks their block.
OLIX_PAYLOAD_CODEC(CAlmanacPacket, WalkAlmanac(io, m_record, m_subId))
OLIX_PAYLOAD_CODEC(CNavPacket, WalkNav(io, m_record, m_subId))
OLIX_PAYLOAD_CODEC(CUTCPacket, WalkUTC(io, m_record))
OLIX_PAYLOAD_CODEC(CIonoPacket, WalkIono(io, m_record))
OLIX_PAYLOAD_CODEC(CGPSMessagePacket, WalkGPSMessage(io, m_record))
OLIX_PAYLOAD_CODEC(CAlmanacHealthPacket, WalkAlmanacHealth(io, m_record, m_subId))
OLIX_PAYLOAD_CODEC(CWAASMessagePacket, WalkWAASMessage(io, m_record))
OLIX_PAYLOAD_CODEC(CWAASIonoPacket, WalkWAASIono(io, m_record))
OLIX_PAYLOAD_CODEC(CGalSysDataPacket, WalkGalSysData(io, m_record))

#undef OLIX_PAYLOAD_CODEC

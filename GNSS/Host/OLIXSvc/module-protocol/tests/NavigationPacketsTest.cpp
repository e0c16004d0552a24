// Navigation data packets: every layout's length, a byte-exact round trip of a payload whose bytes
// all differ, and the named fields read at the offsets of the byte tables.
#include "PayloadBytes.h"

#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace payloadtest;

// A payload of `length` bytes that differ from their neighbours.
Bytes Pattern(size_t length)
{
    // Byte i is (i*7+3) mod 256. Because 7 is odd, any 256 bytes in a row are all different. For
    // example, i=0 gives 3, i=36 gives 255 and i=37 gives 6 (262 mod 256). A field read at the
    // wrong offset therefore returns a different value.
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// Writes `value` little-endian at `offset`.
template <class T>
void PutAt(Bytes& bytes, size_t offset, T value)
{
    // The value's bytes are copied as they lie in memory. at() throws if the value would run past
    // the end of the payload.
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes.at(offset + i) = raw[i];
}

// One payload layout per (id, sub-ID). length is the only accepted payload size. satellite and
// systemIndex are written into bytes 0 and 1 only for ids 5 and 6.
struct Layout {
    uint32_t id;
    uint32_t subId;
    size_t length;
    uint8_t satellite; // bytes 0 and 1 of almanacs and ephemerides
    uint8_t systemIndex;
    const char* logName;
    const char* describe;
};

// For ids 5 and 6 the sub-ID picks the system. Sub-IDs 1 and 2 carry system index bytes 2 and 1,
// the same swap that ModuleSystemCode applies. A null logName, as for raw nav, means the name is
// not checked here.
const Layout kLayouts[] = {
    {5, 0, 79, 5, 0, "AlmG05", "Almanac Packet"},
    {5, 1, 72, 24, 2, "AlmR24", "Almanac Packet"},
    {5, 2, 58, 120, 1, "AlmS120", "Almanac Packet"},
    {5, 3, 86, 36, 3, "AlmE36", "Almanac Packet"},
    {5, 4, 79, 193, 4, "AlmQ193", "Almanac Packet"},
    {5, 5, 79, 30, 5, "AlmC30", "Almanac Packet"},
    {6, 0, 200, 33, 0, "Nav????", "Nav Packet"},
    {6, 1, 161, 1, 2, "NavR01", "Nav Packet"},
    {6, 2, 98, 158, 1, "NavS158", "Nav Packet"},
    {6, 3, 229, 1, 3, "NavE01", "Nav Packet"},
    {6, 4, 200, 197, 4, "NavQ197", "Nav Packet"},
    {6, 5, 200, 1, 5, "NavC01", "Nav Packet"},
    {7, 0, 27, 0, 0, "UTC", "UTC Packet"},
    {8, 0, 33, 0, 0, "Ion", "Iono Packet"},
    {9, 0, 30, 0, 0, "GPSMsg", "GPS Message Packet"},
    {10, 0, 34, 0, 0, "AlhG", "Almanac Health Packet (GPS)"},
    {10, 4, 7, 0, 0, "AlhQ", "Almanac Health Packet (QZSS)"},
    {10, 2, 2, 0, 0, "Alh", "Unknown"},
    {11, 0, 45, 0, 0, nullptr, "Raw Nav Packet"},
    {12, 0, 41, 0, 0, "WAASMsg", "WAAS Message Packet"},
    {13, 0, 861, 0, 0, "WAASIon", "WAAS Iono Packet"},
    {30, 3, 93, 0, 0, "GalSysData", "GalSysData Packet"},
};

TEST(NavigationPackets, EveryLayoutHasItsLengthAndRoundTripsByteForByte)
{
    for (const Layout& l : kLayouts) {
        Bytes payload = Pattern(l.length);
        // Only almanacs and ephemerides have their first two bytes replaced, so their log names
        // come from known numbers instead of from the pattern.
        if (l.id == 5 || l.id == 6) {
            payload[0] = l.satellite;
            payload[1] = l.systemIndex;
        }
        if (l.id == 6 && l.subId == 3)
            payload[215] = 200; // a byte kept in 32 bits
        const std::string what = std::to_string(l.id) + "/" + std::to_string(l.subId);
        auto packet = CreateModulePacket(l.id);
        // The packet is reused across both round trips and the refusals below. A stale field
        // therefore cannot make a later check pass.
        ASSERT_TRUE(ParsePayload(*packet, l.subId, payload)) << what;
        const Encoded back = EncodePacket(*packet);
        EXPECT_EQ(back.payload, payload) << what;
        // The encoded sub-ID must match the layout that was parsed, since the sub-ID is what
        // selects the layout.
        EXPECT_EQ(back.subId, l.subId) << what;
        if (l.logName) {
            EXPECT_EQ(LogNameText(*packet), l.logName) << what;
        }
        EXPECT_EQ(DescribeText(*packet), l.describe) << what;

        // Both a payload one byte short and one byte long must be refused for every layout.
        Bytes shorter(payload.begin(), payload.end() - 1), longer = payload;
        longer.push_back(0);
        EXPECT_FALSE(ParsePayload(*packet, l.subId, shorter)) << what;
        EXPECT_FALSE(ParsePayload(*packet, l.subId, longer)) << what;
    }
}

TEST(NavigationPackets, AlmanacOrEphemerisOfAnUnknownSystemIsItsHeaderAndDoesNotEncode)
{
    for (uint32_t id : {5u, 6u}) {
        auto packet = CreateModulePacket(id);
        // Sub-ID 6 has no layout. Its payload is just the 2-byte header of satellite and system:
        // Parse accepts that exactly, but Encode refuses it.
        EXPECT_TRUE(ParsePayload(*packet, 6, {5, 0})) << id;
        EXPECT_FALSE(EncodePacket(*packet).ok) << id;
        EXPECT_FALSE(ParsePayload(*packet, 6, {5, 0, 0})) << id;
        // A known sub-ID with only a 1-byte payload is refused.
        EXPECT_FALSE(ParsePayload(*packet, 0, {5})) << id;
    }
}

TEST(NavigationPackets, KeplerAlmanacFieldsSitAtTheirOffsets)
{
    // The Kepler layout has single-precision values every 4 bytes from offset 2 to 38, six 32-bit
    // values from 42 to 65, a float at 66, the week at 70 and the health at 77. Galileo, with
    // sub-ID 3 and 86 bytes, adds fields at 79 and 85.
    Bytes p = Pattern(86);
    PutAt(p, 2, 0.01f);
    PutAt(p, 6, 61440.0f);
    PutAt(p, 10, 0.3f);
    PutAt(p, 14, -8e-9f);
    PutAt(p, 18, 5153.6f);
    PutAt(p, 22, 1.25f);
    PutAt(p, 26, -2.5f);
    PutAt(p, 30, 0.75f);
    PutAt(p, 34, 1e-4f);
    PutAt(p, 38, 1e-11f);
    PutAt(p, 42, 0x11111111u);
    PutAt(p, 62, 0x66666666u);
    PutAt(p, 66, 1.0f);
    // 0xFFFF is written where the week is kept. The week is signed, so it reads back as -1.
    PutAt<uint16_t>(p, 70, 0xFFFF);
    PutAt<uint16_t>(p, 77, 0x0102);
    PutAt(p, 79, 0xCAFEBABEu);
    p[85] = 0x55;
    CAlmanacPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 3, p));
    const KeplerAlmanac& k = packet.GetRecord().kepler;
    EXPECT_EQ(k.eccentricity, 0.01f);
    EXPECT_EQ(k.referenceTime, 61440.0f);
    EXPECT_EQ(k.inclination, 0.3f);
    EXPECT_EQ(k.rateOfRightAscension, -8e-9f);
    EXPECT_EQ(k.sqrtSemiMajorAxis, 5153.6f);
    EXPECT_EQ(k.rightAscension, 1.25f);
    EXPECT_EQ(k.argumentOfPerigee, -2.5f);
    EXPECT_EQ(k.meanAnomaly, 0.75f);
    EXPECT_EQ(k.clockBias, 1e-4f);
    EXPECT_EQ(k.clockDrift, 1e-11f);
    EXPECT_EQ(k.values42[0], 0x11111111u);
    EXPECT_EQ(k.values42[5], 0x66666666u);
    EXPECT_EQ(k.almanacTimeValue, 1.0f);
    EXPECT_EQ(k.week, -1);
    EXPECT_EQ(k.health, 0x0102);
    EXPECT_EQ(k.galileoValue79, 0xCAFEBABEu);
    EXPECT_EQ(k.galileoByte85, 0x55);

    // Sub-ID 0 parses only the first 79 bytes. galileoValue79 held 0xCAFEBABE from the previous
    // parse and must now be 0, so a new parse clears fields that its layout does not have.
    ASSERT_TRUE(ParsePayload(packet, 0, Bytes(p.begin(), p.begin() + 79)));
    EXPECT_EQ(packet.GetRecord().kepler.health, 0x0102);
    EXPECT_EQ(packet.GetRecord().kepler.galileoValue79, 0u) << "GPS almanacs stop at the health";
}

TEST(NavigationPackets, GlonassAndSbasAlmanacFields)
{
    Bytes g = Pattern(72);
    // GLONASS almanacs keep doubles every 8 bytes from offset 2, so values2[7] is at 2+7*8=58. The
    // byte at 71 is signed, so 0xFD reads as -3.
    PutAt(g, 2, 1.5);
    PutAt(g, 58, -2.5);
    PutAt<uint16_t>(g, 66, 0x1234);
    g[71] = 0xFD;
    CAlmanacPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 1, g));
    EXPECT_EQ(packet.GetRecord().glonass.values2[0], 1.5);
    EXPECT_EQ(packet.GetRecord().glonass.values2[7], -2.5);
    EXPECT_EQ(packet.GetRecord().glonass.word66, 0x1234);
    EXPECT_EQ(packet.GetRecord().glonass.byte71, -3);

    Bytes s = Pattern(58);
    // The SBAS layout also starts its doubles at 2, so values2[5] is at 2+5*8=42.
    PutAt(s, 42, 4.5);
    PutAt(s, 50, 0xA1B2C3D4u);
    PutAt<uint16_t>(s, 54, 0x4321);
    s[57] = 9;
    ASSERT_TRUE(ParsePayload(packet, 2, s));
    EXPECT_EQ(packet.GetRecord().sbas.values2[5], 4.5);
    EXPECT_EQ(packet.GetRecord().sbas.value50, 0xA1B2C3D4u);
    EXPECT_EQ(packet.GetRecord().sbas.word54, 0x4321);
    EXPECT_EQ(packet.GetRecord().sbas.byte57, 9);
}

TEST(NavigationPackets, EphemerisFieldsSitAtTheirOffsets)
{
    // In the GPS ephemeris, the orbit doubles start at 42, so doubles[13] is at 42+13*8=146. The
    // singles start at 154, so singles[2] is at 162 and singles[8] at 186. These are followed by a
    // word at 190, bytes at 192 and 193, and bytes194, whose index 5 is offset 199.
    Bytes gps = Pattern(200);
    PutAt(gps, 2, 345600.0f);
    PutAt(gps, 14, 7200.0f);
    PutAt<uint16_t>(gps, 36, 0xBEEF);
    PutAt(gps, 42, 0.5);
    PutAt(gps, 146, -0.25);
    PutAt(gps, 154, 1.5f);
    PutAt(gps, 162, 3600.0f);
    PutAt(gps, 186, 2.5f);
    PutAt<uint16_t>(gps, 190, 0x0777);
    gps[192] = 0x42;
    gps[193] = 17;
    gps[199] = 0x99;
    CNavPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 0, gps));
    const GpsEphemeris& e = packet.GetRecord().gps;
    EXPECT_EQ(e.timeValue, 345600.0f);
    EXPECT_EQ(e.clockTime14, 7200.0f);
    EXPECT_EQ(e.clockWord36, 0xBEEF);
    EXPECT_EQ(e.orbit.doubles[0], 0.5);
    EXPECT_EQ(e.orbit.doubles[13], -0.25);
    EXPECT_EQ(e.orbit.singles[0], 1.5f);
    EXPECT_EQ(e.orbit.singles[2], 3600.0f);
    EXPECT_EQ(e.orbit.singles[8], 2.5f);
    EXPECT_EQ(e.orbit.perSatelliteWord, 0x0777);
    EXPECT_EQ(e.orbit.byte, 0x42);
    EXPECT_EQ(e.ephemerisSatellite, 17);
    EXPECT_EQ(e.bytes194[5], 0x99);

    Bytes glonass = Pattern(161);
    glonass[1] = 2;
    // The byte at 144 is signed, so 0xF9 reads as -7. The 16-bit value at 146 is signed too, so -2
    // comes back unchanged.
    glonass[144] = 0xF9;
    glonass[145] = 24;
    PutAt<int16_t>(glonass, 146, -2);
    glonass[160] = 0x33;
    ASSERT_TRUE(ParsePayload(packet, 1, glonass));
    EXPECT_EQ(packet.GetRecord().glonass.byte144, -7);
    EXPECT_EQ(packet.GetRecord().glonass.slotNumber, 24);
    EXPECT_EQ(packet.GetRecord().glonass.value146, -2);
    EXPECT_EQ(packet.GetRecord().glonass.bytes148[12], 0x33);

    Bytes galileo = Pattern(229);
    // Galileo keeps its satellite number at offset 2, not at 0, and starts its orbit doubles at 8.
    galileo[2] = 36;
    PutAt(galileo, 8, 0.125);
    PutAt<uint16_t>(galileo, 156, 0x0666);
    PutAt<uint16_t>(galileo, 159, 0x1357);
    PutAt(galileo, 161, 0x2468ACE0u);
    PutAt(galileo, 183, 9.5);
    // Byte 215 is kept in a wider unsigned field, so 200 must come back as 200 and not as a
    // negative value.
    galileo[215] = 200;
    PutAt(galileo, 216, -9.5);
    galileo[225] = 0xFE;
    PutAt<uint16_t>(galileo, 227, 0xABCD);
    ASSERT_TRUE(ParsePayload(packet, 3, galileo));
    const GalileoEphemeris& gal = packet.GetRecord().galileo;
    EXPECT_EQ(gal.satelliteNumber, 36);
    EXPECT_EQ(gal.orbit.doubles[0], 0.125);
    EXPECT_EQ(gal.orbit.perSatelliteWord, 0x0666);
    EXPECT_EQ(gal.pair159.word, 0x1357);
    EXPECT_EQ(gal.pair159.value, 0x2468ACE0u);
    EXPECT_EQ(gal.values183[0], 9.5);
    EXPECT_EQ(gal.byte215, 200u);
    EXPECT_EQ(gal.value216, -9.5);
    EXPECT_EQ(gal.byte225, 0xFEu);
    EXPECT_EQ(gal.word227, 0xABCD);
}

TEST(NavigationPackets, UtcLeapSecondFieldsAreSignedAndSharedWithGalileoSystemData)
{
    Bytes utc = Pattern(27);
    PutAt(utc, 12, 503808.0f);
    // The UTC leap seconds at 16 are signed, so 0xFFFF reads as -1. The week and day fields from
    // 18 to 24 are 16-bit as well.
    PutAt<uint16_t>(utc, 16, 0xFFFF);
    PutAt<int16_t>(utc, 18, 2345);
    PutAt<int16_t>(utc, 20, 2350);
    PutAt<int16_t>(utc, 22, 7);
    PutAt<int16_t>(utc, 24, 19);
    CUTCPacket packet;
    ASSERT_TRUE(ParsePayload(packet, 0, utc));
    const UTCRecord& u = packet.GetRecord();
    EXPECT_EQ(u.referenceTime, 503808.0f);
    EXPECT_EQ(u.leapSeconds, -1);
    EXPECT_EQ(u.referenceWeek, 2345);
    EXPECT_EQ(u.leapChangeWeek, 2350);
    EXPECT_EQ(u.leapChangeDay, 7);
    EXPECT_EQ(u.leapSecondsAfterChange, 19);

    Bytes gal = Pattern(93);
    PutAt<uint16_t>(gal, 7, 0x1357);
    PutAt(gal, 9, 0x2468ACE0u);
    // GalSysData contains the whole 27-byte UTC layout at offsets 42 to 68. It surrounds it with a
    // word and a value at 7 and 9, a word at 89 and a byte at 92.
    std::copy(utc.begin(), utc.end(), gal.begin() + 42);
    PutAt<uint16_t>(gal, 89, 0x0F0E);
    gal[92] = 0x5A;
    CGalSysDataPacket system;
    ASSERT_TRUE(ParsePayload(system, 3, gal));
    EXPECT_EQ(system.GetRecord().pair7.word, 0x1357);
    EXPECT_EQ(system.GetRecord().pair7.value, 0x2468ACE0u);
    EXPECT_EQ(system.GetRecord().utc.leapSeconds, -1);
    EXPECT_EQ(system.GetRecord().utc.leapSecondsAfterChange, 19);
    EXPECT_EQ(system.GetRecord().word89, 0x0F0E);
    EXPECT_EQ(system.GetRecord().byte92, 0x5A);
}

TEST(NavigationPackets, SmallRecordsReadTheirFields)
{
    Bytes iono = Pattern(33);
    // The ionosphere record keeps eight 32-bit coefficients from offset 0, so coefficients[7] is
    // at 28, followed by one byte at 32.
    PutAt(iono, 28, 0x01020304u);
    iono[32] = 0x77;
    CIonoPacket ionosphere;
    ASSERT_TRUE(ParsePayload(ionosphere, 0, iono));
    EXPECT_EQ(ionosphere.GetRecord().coefficients[7], 0x01020304u);
    EXPECT_EQ(ionosphere.GetRecord().byte32, 0x77);

    Bytes message = Pattern(30);
    // The GPS message record has a value at 1 and a word at 5, and its message bytes start at 7,
    // so message[22] is at 29.
    PutAt(message, 1, 0xA0B0C0D0u);
    PutAt<uint16_t>(message, 5, 0x0506);
    message[29] = 0xEE;
    CGPSMessagePacket gpsMessage;
    ASSERT_TRUE(ParsePayload(gpsMessage, 0, message));
    EXPECT_EQ(gpsMessage.GetRecord().value1, 0xA0B0C0D0u);
    EXPECT_EQ(gpsMessage.GetRecord().word5, 0x0506);
    EXPECT_EQ(gpsMessage.GetRecord().message[22], 0xEE);

    Bytes health = Pattern(34);
    // In the GPS almanac health, offset 0 is not a health byte. health[0..31] sit at offsets 1 to
    // 32, so health[31] is at 32, and lastByte is at 33.
    health[32] = 0x3F;
    health[33] = 0x44;
    CAlmanacHealthPacket almanacHealth;
    ASSERT_TRUE(ParsePayload(almanacHealth, 0, health));
    EXPECT_EQ(almanacHealth.GetRecord().health[31], 0x3F);
    EXPECT_EQ(almanacHealth.GetRecord().lastByte, 0x44);
    // In QZSS, sub-ID 4, five health bytes follow the first byte, so health[4] is the payload's 6
    // and lastByte is 7. health[5] held a pattern byte from the GPS parse and now reads 0, so the
    // previous contents were cleared.
    ASSERT_TRUE(ParsePayload(almanacHealth, 4, {1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(almanacHealth.GetRecord().health[4], 6);
    EXPECT_EQ(almanacHealth.GetRecord().health[5], 0);
    EXPECT_EQ(almanacHealth.GetRecord().lastByte, 7);

    Bytes waas = Pattern(41);
    // The WAAS message words start at offset 4, so messageWords[7] is at 32. They are followed by
    // a word at 36 and a byte at 40.
    PutAt(waas, 32, 0xFEEDFACEu);
    PutAt<uint16_t>(waas, 36, 0x3636);
    waas[40] = 0x40;
    CWAASMessagePacket sbasMessage;
    ASSERT_TRUE(ParsePayload(sbasMessage, 0, waas));
    EXPECT_EQ(sbasMessage.GetRecord().messageWords[7], 0xFEEDFACEu);
    EXPECT_EQ(sbasMessage.GetRecord().word36, 0x3636);
    EXPECT_EQ(sbasMessage.GetRecord().byte40, 0x40);
}

TEST(NavigationPackets, SbasIonosphereEntriesLandInTheirThreeArrays)
{
    Bytes grid = Pattern(861);
    for (int i = 0; i < 201; ++i) {
        // The grid has 201 entries of 4 bytes each, starting at offset 56: a 16-bit value, then
        // two single bytes. It ends at 56+201*4=860, where the last byte sits. Each entry gets
        // different numbers, so an entry placed in the wrong array slot is caught.
        PutAt<uint16_t>(grid, 56 + 4 * i, static_cast<uint16_t>(1000 + i));
        grid[56 + 4 * i + 2] = static_cast<uint8_t>(i);
        grid[56 + 4 * i + 3] = static_cast<uint8_t>(255 - i);
    }
    grid[860] = 0x86;
    auto packet = std::make_unique<CWAASIonoPacket>();
    ASSERT_TRUE(ParsePayload(*packet, 0, grid));
    const WAASIonoRecord& r = packet->GetRecord();
    // values0 holds 32-bit values from offset 0, so index 13 is at 52. The expected value is
    // assembled little-endian from bytes 52 to 55.
    EXPECT_EQ(r.values0[13], grid[52] | grid[53] << 8 | grid[54] << 16 | static_cast<uint32_t>(grid[55]) << 24);
    for (int i = 0; i < 201; ++i) {
        EXPECT_EQ(r.gridValues[i], 1000 + i);
        EXPECT_EQ(r.gridFirstBytes[i], i);
        EXPECT_EQ(r.gridSecondBytes[i], 255 - i);
    }
    EXPECT_EQ(r.lastByte, 0x86);
}

TEST(NavigationPackets, ModuleSystemCodesSwapGlonassAndSbas)
{
    // Index 1 maps to 2 and index 2 maps to 1. Indices 0, 3, 4 and 5 keep their value, and index
    // 6, past the known systems, gives 0.
    const uint32_t expected[] = {0, 2, 1, 3, 4, 5, 0};
    for (uint32_t index = 0; index < std::size(expected); ++index)
        EXPECT_EQ(ModuleSystemCode(index), expected[index]) << index;
}

} // namespace

// The 36 module packet classes: ids, constructed header, pool sizes and names.
#include "PayloadBytes.h"

#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using payloadtest::DescribeText;
using payloadtest::LogNameText;

// Builds a raw record with only its id and sub-ID set. The tests that use it care about the header
// alone, and they expect the packet to keep that sub-ID even when the payload does not decode.
OLIXRawPacket Frame(uint32_t id, uint32_t subId)
{
    OLIXRawPacket raw;
    raw.id = id;
    raw.subId = subId;
    return raw;
}

// Describes one registered packet class. payloadLength and logName are what a packet reports
// straight from create(), before any Parse. pool is the poolCount the class table gives it.
struct Expected {
    uint32_t id;
    uint32_t payloadLength;
    uint32_t pool;
    const char* logName; // of a freshly constructed packet
};

const Expected kClasses[] = {
    {2, 8, 10, "NoFix"}, {3, 920, 10, "Unknown"}, {4, 8952, 10, "Unknown"}, {5, 96, 176, "Alm????"},
    {6, 264, 176, "Nav????"}, {7, 32, 10, "UTC"}, {8, 36, 10, "Ion"}, {9, 36, 10, "GPSMsg"}, {10, 34, 10, "AlhG"},
    {11, 60, 10, "RawNav0"}, {12, 44, 10, "WAASMsg"}, {13, 864, 10, "WAASIon"}, {14, 108, 10, "SVSel"},
    {15, 20, 10, "Health"}, {16, 4228, 10, "TrackStat"}, {17, 8, 10, "Ack"}, {18, 32, 10, "OLIXPlat"},
    {19, 352, 10, "Unknown"}, {20, 24, 10, "LastCorr"}, {21, 28, 10, "ExtCorr"}, {22, 52, 10, "DGPSCfg"},
    {23, 8, 10, "FeatureCfg"}, {24, 12, 10, "Barometer"}, {25, 12, 10, "2DAlt"}, {26, 41, 20, "SVMasksG"},
    {27, 276, 20, "Error"}, {28, 2, 10, "RFPower"}, {29, 6016, 2, "Performance - Histogram"},
    {30, 112, 10, "GalSysData"}, {34, 268, 40, "DebugStr"}, {36, 4, 10, "RTKNoFix"}, {37, 296, 10, "RTKFix"},
    {38, 12, 10, "AntCfg"}, {250, 4100, 10, "File Transfer"}, {251, 132, 10, "Monitor Command"},
    {252, 4096, 2, "Monitor Report"},
};

TEST(ModulePacketClasses, EveryClassIsBuiltWithItsIdPoolAndName)
{
    // The size is checked before the loop. Otherwise a table that grew would still pass, because
    // the loop only looks up the ids it lists.
    ASSERT_EQ(ModulePacketClasses().size(), std::size(kClasses));
    for (const Expected& e : kClasses) {
        const ModulePacketClass* entry = FindModulePacketClass(e.id);
        ASSERT_NE(entry, nullptr) << e.id;
        EXPECT_EQ(entry->poolCount, e.pool) << entry->className;
        // create() makes a new instance for each row, so every header value below is the
        // constructor's default and not something left over from an earlier packet.
        const auto packet = entry->create();
        EXPECT_EQ(packet->GetId(), e.id) << entry->className;
        EXPECT_EQ(packet->GetPayloadLength(), e.payloadLength) << entry->className;
        EXPECT_EQ(packet->GetKind(), eKindOLIX) << entry->className;
        // In this table only ids 30 and 34 start with a nonzero sub-ID (3 and 2). Only id 34 uses
        // category 5; every other row uses 3.
        EXPECT_EQ(packet->GetSubId(), e.id == 30 ? 3u : e.id == 34 ? 2u : 0u) << entry->className;
        EXPECT_EQ(packet->GetCategory(), e.id == 34 ? 5u : 3u) << entry->className;
        // A fresh packet is free, has tag 0 and already owns a payload buffer. GetPayload must
        // return true and must not hand back null.
        EXPECT_TRUE(packet->IsFree());
        EXPECT_EQ(packet->GetTag(), 0u);
        void* payload = nullptr;
        EXPECT_TRUE(packet->GetPayload(&payload));
        EXPECT_NE(payload, nullptr);
        EXPECT_EQ(LogNameText(*packet), e.logName) << entry->className;
    }
}

TEST(ModulePacketClasses, IdsWithoutAClassGetThePlainBaseThatNeverParses)
{
    // These ids sit just outside or between the registered ones: below 2, the gaps at 31, 33 and
    // 35, past 38, and on both sides of the 250–252 block. Each must fall back to the plain base.
    for (uint32_t id : {0u, 1u, 31u, 33u, 35u, 39u, 249u, 253u}) {
        const auto packet = CreateModulePacket(id);
        // The fallback does not carry the requested id. It reports kNoPacketId and length 0, and
        // it refuses Parse, Encode and GetPayload.
        EXPECT_EQ(packet->GetId(), kNoPacketId);
        EXPECT_EQ(packet->GetPayloadLength(), 0u);
        EXPECT_FALSE(packet->Parse(Frame(id, 0)));
        OLIXRawPacket out;
        EXPECT_FALSE(packet->Encode(out));
        void* payload = nullptr;
        EXPECT_FALSE(packet->GetPayload(&payload));
        EXPECT_EQ(DescribeText(*packet), "COLIXPacketBase");
        EXPECT_EQ(LogNameText(*packet), "PacketBase");
    }
}

TEST(ModulePacketClasses, NamesChosenBySubId)
{
    struct Case {
        uint32_t id, subId;
        const char* logName;
        // nullptr leaves Describe unchecked for ids 3, 4 and 29; those rows test only the log
        // name.
        const char* describe; // nullptr: not checked here
    };
    const Case cases[] = {
        {10, 0, "AlhG", "Almanac Health Packet (GPS)"}, {10, 4, "AlhQ", "Almanac Health Packet (QZSS)"},
        {10, 2, "Alh", "Unknown"}, {3, 1, "FullFix", nullptr}, {3, 2, "MiniFix", nullptr},
        {3, 3, "Unknown", nullptr}, {4, 3, "FullMeasHdr", nullptr}, {4, 5, "FullMeasFtr", nullptr},
        {4, 6, "Unknown", nullptr}, {19, 1, "Cfg", "Full Config Packet"}, {19, 2, "MiniCfg", "Mini Config Packet"},
        {19, 0, "Unknown", "Unknown"}, {29, 1, "Performance - Timer", nullptr}, {29, 2, "Performance", nullptr},
        {251, 3, "Monitor Command", "Monitor Cfg Information Request"},
        {251, 1, "Monitor Command", "Monitor Command UNKNOWN"}, {252, 0, "Monitor Report", "Monitor Version Report"},
        {252, 9, "Monitor Report", "Monitor Report UNKNOWN"}, {250, 7, "File Transfer", "File Transfer UNKNOWN!"},
    };
    for (const Case& c : cases) {
        const auto packet = CreateModulePacket(c.id);
        // The result is ignored on purpose. Most of these frames carry no payload and may fail to
        // decode, yet the name must still follow the sub-ID. For example, id 10 gives "AlhG" for
        // sub-ID 0, "AlhQ" for 4 and plain "Alh" for 2.
        packet->Parse(Frame(c.id, c.subId)); // takes the frame's sub-ID whether or not it decodes
        EXPECT_EQ(packet->GetSubId(), c.subId);
        EXPECT_EQ(LogNameText(*packet), c.logName) << c.id << "/" << c.subId;
        if (c.describe) {
            EXPECT_EQ(DescribeText(*packet), c.describe) << c.id << "/" << c.subId;
        }
    }
}

TEST(ModulePacketClasses, NamesFromPayloadFields)
{
    // An almanac or ephemeris log name joins a system letter to the satellite number. System index
    // 0 gives G and 1 gives S. The number takes two digits here (5 becomes "05") and three when it
    // needs them (120).
    CAlmanacPacket almanac;
    almanac.GetRecord().satelliteNumber = 5;
    almanac.GetRecord().systemIndex = 0;
    EXPECT_EQ(LogNameText(almanac), "AlmG05");
    CNavPacket nav;
    nav.GetRecord().satelliteNumber = 120;
    nav.GetRecord().systemIndex = 1;
    EXPECT_EQ(LogNameText(nav), "NavS120");
    CSVMaskPacket mask;
    mask.GetRecord().system = 2;
    EXPECT_EQ(LogNameText(mask), "SVMasksR");
    EXPECT_EQ(DescribeText(mask), "SV Mask: Type 2");
    // The mask name uses a letter only for a known system, so 7 gives '?'. Describe prints the raw
    // type number instead, as in "Type 2".
    mask.GetRecord().system = 7;
    EXPECT_EQ(LogNameText(mask), "SVMasks?");
}

TEST(ModulePacketClasses, ThePlainBaseOfAnIdWithoutClassNeitherParsesNorEncodes)
{
    COLIXPacketBase plain;
    EXPECT_FALSE(plain.Parse(Frame(15, 0)));
    OLIXRawPacket out;
    out.length = 77;
    // out.length is set to 77 beforehand so the test can see that the refused Encode wrote nothing
    // into the record.
    EXPECT_FALSE(plain.Encode(out));
    EXPECT_EQ(out.length, 77u) << "a failed encode leaves the record untouched";
    EXPECT_EQ(DescribeText(plain), "COLIXPacketBase");
}

TEST(ModulePacketClasses, MonitorPacketsLoseTheProtocolName)
{
    const auto packet = CreateModulePacket(17);
    // Marking a packet as a monitor packet changes its kind to eKindMonitor. After that,
    // GetProtocolName returns 0 even when given an 8-byte buffer.
    packet->MarkAsMonitorPacket();
    EXPECT_EQ(packet->GetKind(), eKindMonitor);
    char name[8];
    EXPECT_EQ(packet->GetProtocolName(name, sizeof name), 0);
}

} // namespace

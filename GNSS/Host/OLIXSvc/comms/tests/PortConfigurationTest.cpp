/*
 * Tests the port configuration and its items. With no file, each of the eight ports gets its
 * default entry and the loaded values are logged in fixed columns. A file replaces only the ports
 * it names. Each CPortConfigItem reads a value token by token into an entry that starts from a
 * port's defaults, so anything it cannot read keeps its default. Written values are always 69
 * characters, and each one reads back, except values that have no name.
 */
#include "Host/OLIXSvc/wire/PacketKind.h"
#include "Host/OLIXSvc/comms/PortConfiguration.h"

#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Platform/PathMapper.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The ten read fields of an entry, as one comparable record.
struct Fields {
    std::string prefix;
    uint32_t number, type, input, output, baud, data, parity, stop, flow;
    // Compares all ten fields, so EXPECT_EQ catches a mismatch in any of them; the operator<<
    // below prints both records when it fails.
    bool operator==(const Fields&) const = default;
};

// Leaves out portIndex and portFlags; the file never sets them, so they are checked apart.
Fields FieldsOf(const PortEntry& e)
{
    return {e.devicePrefix, e.portNumber, e.portType, e.inputProtocol, e.outputProtocol,
            e.baudIndex, e.dataBitsIndex, e.parityIndex, e.stopBitsIndex, e.flowControl};
}

std::ostream& operator<<(std::ostream& out, const Fields& f)
{
    return out << f.prefix << ' ' << f.number << " type " << f.type << " in " << f.input << " out " << f.output
               << " baud " << f.baud << " data " << f.data << " parity " << f.parity << " stop " << f.stop
               << " flow " << f.flow;
}

// Every call starts from DefaultEntry(index); the token tests all use index 0 (COM 3 GPSer2 ZEMP
// ZEMP, baud 9, data 3, 0, 0, 0), which is what their damaged lines fall back to.
Fields Read(uint32_t index, const std::string& value)
{
    CPortConfigItem item("PORTX", PortConfiguration::DefaultEntry(index));
    item.ReadValue(value);
    return FieldsOf(item.Entry());
}

class PortConfigurationTest : public ::testing::Test {
protected:
    void TearDown() override { PortConfiguration::DeleteInstance(); }

    void WriteFile(const std::string& text)
    {
        // A failed ASSERT here only returns from this helper, not from the test.
        ASSERT_TRUE(plat::CreateFolder("\\Windows\\OLIXData"));
        std::ofstream(*plat::MapPath("\\Windows\\OLIXData\\PortConfig.txt")) << text;
    }

    olixtest::TempDataRoot root;
    LogCapture log;
};

} // namespace

TEST_F(PortConfigurationTest, WithoutAFileEveryPortHasItsDefault)
{
    PortConfiguration* config = PortConfiguration::GetInstance();
    EXPECT_EQ(config->ItemCount(), 9); // the version and the eight ports
    const Fields expected[kPortCount] = {
        {"COM", 3, ePortTypeGPSer2, eProtocolZEMP, eProtocolZEMP, 9, 3, 0, 0, 0},
        {"COM", 2, ePortTypeGPSer2, 0, eProtocolNMEA, 9, 3, 0, 0, 0},
        {"COM", 4, ePortTypeGPSer2, eProtocolRTCM, 0, 9, 3, 0, 0, 0},
        {"GNP", 5, ePortTypeGPSer2, 0, eProtocolNMEA, 9, 3, 0, 0, 0},
        {"OLIX", 1, ePortTypeNone, 0, 0, 9, 3, 0, 0, 0},
        {"COM", 2, ePortTypeNone, 0, 0, 9, 3, 0, 0, 0},
        {"COM", 3, ePortTypeNone, 0, 0, 9, 3, 0, 0, 0},
        {"IUA", 2, ePortTypeSerial, eProtocolOLIX, eProtocolOLIX, 12, 3, 1, 0, 0},
    };
    const uint32_t flags[kPortCount] = {0x42, 0x40, 0x40, 0x240, 0x400, 0, 0, 0x101};
    for (uint32_t i = 0; i < kPortCount; ++i) {
        ASSERT_NE(config->Entry(i), nullptr);
        EXPECT_EQ(FieldsOf(*config->Entry(i)), expected[i]) << "port " << i;
        EXPECT_EQ(config->Entry(i)->portIndex, i);
        EXPECT_EQ(config->Entry(i)->portFlags, flags[i]);
    }
    // Index 8 is past the eight ports, so there is no entry.
    EXPECT_EQ(config->Entry(8), nullptr);
}

TEST_F(PortConfigurationTest, TheDumpWritesEachValueInItsFixedColumns)
{
    PortConfiguration::GetInstance();
    // Log names are index plus one, wrapping around: PORT1 is index 0, PORT0 is index 7, PORT5 is
    // index 4. The prefix is right-aligned in four columns, so "COM" gets one leading space; baud
    // index 9 prints as e38400, 12 as e230K, parity 1 as O; type None prints Unknown and protocol
    // 0 prints UNKNOWN.
    const std::string port1 = " COM   3  GPSer2     ZEMP      ZEMP      e38400  8  N  1   NoFlowCtrl";
    ASSERT_EQ(port1.size(), 69u);
    EXPECT_EQ(log.Count("PORT1                     = " + port1), 1u);
    EXPECT_EQ(log.Count("PORT0                     =  IUA   2  Serial     OLIX      OLIX      e230K   8  O  1   NoFlowCtrl"), 1u);
    EXPECT_EQ(log.Count("PORT5                     = OLIX   1  Unknown    UNKNOWN   UNKNOWN   e38400  8  N  1   NoFlowCtrl"), 1u);
}

TEST_F(PortConfigurationTest, AFileChangesOnlyThePortsItNames)
{
    // PORT3 and PORT5 set indexes 2 and 4; e9600 reads as baud index 7 and e115K as 11, and the
    // text after '#' is ignored.
    WriteFile("CONFIG_VERSION = \"1.04\"\n"
              "PORT3 = COM 4 GPSer2 RTCM NMEA e9600 8 N 1 NoFlowCtrl\n"
              "PORT5=File 1 File NMEA ZEMP e115K 8 N 1 NoFlowCtrl   # a recording of the output\n");
    PortConfiguration* config = PortConfiguration::GetInstance();
    EXPECT_EQ(FieldsOf(*config->Entry(2)), (Fields{"COM", 4, ePortTypeGPSer2, eProtocolRTCM, eProtocolNMEA, 7, 3, 0, 0, 0}));
    EXPECT_EQ(config->Entry(2)->portFlags, 0x40u); // never read from the file
    EXPECT_EQ(config->Entry(2)->portIndex, 2u);
    EXPECT_EQ(FieldsOf(*config->Entry(4)), (Fields{"File", 1, ePortTypeFile, eProtocolNMEA, eProtocolZEMP, 11, 3, 0, 0, 0}));
    EXPECT_EQ(FieldsOf(*config->Entry(7)), FieldsOf(PortConfiguration::DefaultEntry(7)));
    EXPECT_STREQ(config->ConfigVersion().Value(), "1.04");
}

TEST(PortConfigItem, TokensMapByTheirTablesAndUnknownOnesFallBack)
{
    // Rules these cases pin down: names match case-sensitively ("zemp" reads 0), parity X reads 5,
    // a prefix keeps at most 7 characters, "x3" and "-4" keep the default number, '#' ends the
    // value, and a zero byte ends a token, so a leading one leaves the default prefix.
    struct Case {
        std::string value;
        Fields expected;
    } cases[] = {
        {"COM 4 GPSer2 RTCM NMEA e9600 8 N 1 NoFlowCtrl", {"COM", 4, 3, 8, 4, 7, 3, 0, 0, 0}},
        {"COM 3 Serial zemp ZEMP e115K 9 X 0 RTSCTS", {"COM", 3, 1, 0, 2, 11, 3, 5, 1, 1}},
        {"ABC 7 File ASCII Detect e460K 5 S 2 RxXONOFF", {"ABC", 7, 4, 8192, 16384, 13, 0, 4, 1, 8}},
        {"COM 3 Bogus UNKNOWN CMR NoBaud 7 M 1 TxXANY", {"COM", 3, 0, 0, 64, 0, 2, 3, 0, 4}},
        {"COM 3 RTDX OLIX DCOL e110 6 E 1 TxXONOFF", {"COM", 3, 2, 1, 32, 1, 1, 2, 0, 2}},
        {"COM 3 GPSer2 ZARK MON e57600 8 O 1 NoFlowCtrl", {"COM", 3, 3, 16, 0, 10, 3, 1, 0, 0}},
        // Damaged lines: what cannot be read as a number keeps its default, missing tokens too.
        {"COM x3 GPSer2", {"COM", 3, 3, 2, 2, 9, 3, 0, 0, 0}},
        {"COM 3 GPSer2 ZEMP ZEMP e38400 eight N one", {"COM", 3, 3, 2, 2, 9, 3, 0, 0, 0}},
        {"COM -4 GPSer2 ZEMP ZEMP e38400 8 N 1", {"COM", 3, 3, 2, 2, 9, 3, 0, 0, 0}},
        {"LONGPREFIXNAME 12 RTDX", {"LONGPRE", 12, 2, 2, 2, 9, 3, 0, 0, 0}},
        {"COM 6 GPSer2 # RTCM NMEA", {"COM", 6, 3, 2, 2, 9, 3, 0, 0, 0}},
        {"", {"COM", 3, 3, 2, 2, 9, 3, 0, 0, 0}},
        {"\tCOM\t5\r", {"COM", 5, 3, 2, 2, 9, 3, 0, 0, 0}},
        {std::string("\0\0X 5", 5), {"COM", 5, 3, 2, 2, 9, 3, 0, 0, 0}}, // an empty prefix keeps the default
        {std::string("AB\0CD 5", 7), {"AB", 5, 3, 2, 2, 9, 3, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(0, c.value), c.expected) << '"' << c.value << '"';
}

TEST(PortConfigItem, EveryWrittenValueReadsBackSaveParityFiveAndUnnamedValues)
{
    const uint32_t types[] = {0, 1, 2, 3, 4, 9};
    const uint32_t protocols[] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 4096, 8192, 16384};
    const uint32_t flows[] = {0, 1, 2, 4, 8, 3};
    auto named = [](uint32_t value, std::initializer_list<uint32_t> names) {
        // Gives the value itself if it is in names, otherwise 0, which is what an unnamed value
        // reads back as.
        return std::find(names.begin(), names.end(), value) != names.end() ? value : 0u;
    };
    for (uint32_t type : types)
        for (uint32_t protocol : protocols)
            for (uint32_t baud = 0; baud <= 14; ++baud)
                for (uint32_t parity = 0; parity <= 5; ++parity)
                    for (uint32_t flow : flows) {
                        PortEntry entry = PortConfiguration::DefaultEntry(7);
                        entry.portType = type;
                        entry.inputProtocol = protocol;
                        // Output protocols vary with baud and parity, so all of them get written
                        // without a sixth loop; with 6 types, 13 protocols, 15 bauds, 6 parities
                        // and 6 flows there are 42120 entries.
                        entry.outputProtocol = protocols[(baud + parity) % std::size(protocols)];
                        entry.baudIndex = baud;
                        // parity % 4 covers data-bit indexes 0 to 3, and flow % 2 below covers
                        // stop-bit indexes 0 and 1.
                        entry.dataBitsIndex = parity % 4;
                        entry.parityIndex = parity;
                        entry.stopBitsIndex = flow % 2;
                        entry.flowControl = flow;
                        CPortConfigItem written("PORT0", entry);
                        std::string value;
                        written.Write(value);
                        ASSERT_EQ(value.size(), 69u) << value;
                        Fields expected = FieldsOf(entry);
                        expected.type = named(type, {1, 2, 3, 4});
                        expected.input = named(protocol, {1, 2, 4, 8, 16, 32, 64, 8192, 16384});
                        expected.output = named(entry.outputProtocol, {1, 2, 4, 8, 16, 32, 64, 8192, 16384});
                        // Baud index 14 and parity index 5 are written but read back as 0.
                        expected.baud = baud <= 13 ? baud : 0;
                        expected.parity = parity == 5 ? 0 : parity;
                        expected.flow = named(flow, {1, 2, 4, 8});
                        ASSERT_EQ(Read(0, value), expected) << value;
                    }
}

// A client's ZEMP requests while the receiver runs: the module commands each one sends (read back from
// the module's line), the configuration those commands carry, and the unknown-request echo (0x13) of
// every request that nothing carried out.
#include "ChainFixture.h"

#include "Devices/ModuleConfigPayloads.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/comms/tests/SampleFrames.h"
#include "Host/OLIXSvc/wire/ZEMPFrame.h"
#include "Platform/Intervals.h"
#include "Platform/PathMapper.h"
#include "support/WaitFor.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

namespace controltest {
namespace {

using olixtest::Bytes;
using Commands = std::vector<devices::ModuleFrame>;

// Degrees-to-radians factor used both to encode the 0x2C elevation mask and to read the
// configuration's elevation mask back in degrees.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Encodes the float's IEEE bits most significant byte first; for example 1.0f has bits 0x3F800000
// and becomes {0x3F, 0x80, 0, 0}.
Bytes F32(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    return {uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)};
}

// Concatenates the parts in the order given; an empty list yields an empty payload.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Request 0x2C's set form: mode, elevation mask (radians), signal mask, PDOP mask and a fourth value.
Bytes OperatingParameters(uint8_t mode, float elevationDegrees, float signal, float pdop)
{
    // Only the elevation is converted to radians, and the fourth value is always zero, so the
    // payload is 1 + 4 * 4 = 17 bytes.
    return Join({{mode}, F32(float(elevationDegrees * kRadiansPerDegree)), F32(signal), F32(pdop), F32(0)});
}

// The configuration a 107 command carries.
devices::ConfigPayload ConfigOf(const devices::ModuleFrame& command)
{
    // Decodes by the command's sub-ID form; a failed decode records a test failure but still
    // returns the default-constructed payload, so later checks see its defaults.
    devices::ConfigPayload config;
    EXPECT_TRUE(config.Take(command.subId, command.payload)) << "107 form " << int(command.subId);
    return config;
}

// Searches from the end so the latest command with that id wins; returns nullptr when none was
// sent, which is why the row checks run only after the ids have matched.
const devices::ModuleFrame* Last(const Commands& commands, uint8_t id)
{
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
        if (it->id == id)
            return &*it;
    return nullptr;
}

// Drops the payloads so whole command sequences can be compared against a row's expected (id,
// sub-ID) list.
std::vector<std::pair<uint8_t, uint8_t>> IdsOf(const Commands& commands)
{
    std::vector<std::pair<uint8_t, uint8_t>> ids;
    for (const auto& command : commands)
        ids.emplace_back(command.id, command.subId);
    return ids;
}

class ClientCommandsTest : public ChainFixture {
protected:
    void SetUp() override
    {
        // The chain must be started and through its start-up before any request, so every test
        // begins with the receiver running and the download finished.
        ChainFixture::SetUp();
        StartChain();
        ASSERT_TRUE(RunStartup());
        // The end of the download is the start-up's last command.
        ASSERT_TRUE(olixtest::WaitFor([&] { return module->CommandIds().back() == 114; }));
    }

    // Hands the request to the manager as the client port's parser would.
    void Request(uint32_t id, const Bytes& payload, uint32_t port = kClientPort)
    {
        // The request comes from the manager's own pool, as a parsed client packet would; the pool
        // can run dry, hence the null check.
        CZEMPPacket* request = comm->GetPacketManager().GetZEMPPool().Get();
        ASSERT_NE(request, nullptr);
        // Operating parameters come in the classic framing only.
        const bool newer = id != 0x2C;
        ASSERT_TRUE(request->ParseFraming(*olixtest::ZEMPRecord(newer, id, payload), newer));
        // The source port decides where refusal bursts are counted (one burst per port and id), so
        // tests that need a fresh burst pass another port.
        request->SetSourcePort(port);
        Inject(*request);
    }

    // The module commands the request led to, up to a forced-tracking command on channel 99 that is
    // requested after it (commands leave in order).
    Commands CommandsOf(uint32_t id, const Bytes& payload)
    {
        // Commands are counted from here, so anything sent before the request, start-up included,
        // is left out.
        const size_t before = module->Commands().size();
        Request(id, payload);
        // Marker request: its forced-tracking command is the first 115 whose payload starts with
        // 99, which bounds the commands of the request before it.
        Request(0x3F, {0x22, 99, 1});
        Commands sent;
        const bool marked = olixtest::WaitFor([&] {
            const Commands all = module->Commands();
            for (size_t i = before; i < all.size(); ++i) {
                if (all[i].id == 115 && !all[i].payload.empty() && all[i].payload[0] == 99) {
                    // The marker itself is excluded; the range holds only what the tested request
                    // sent.
                    sent.assign(all.begin() + before, all.begin() + i);
                    return true;
                }
            }
            return false;
        });
        // When the marker never shows up the result is empty and the failure names the request id
        // in hex.
        EXPECT_TRUE(marked) << "no marker after request 0x" << std::hex << id;
        return sent;
    }

    // Unknown-request echoes (report 0x13) sent so far.
    size_t Echoes()
    {
        // Counts every report longer than two bytes whose id byte is 0x13; one unknown request is
        // echoed on each port, so it adds GetPortCount().
        size_t count = 0;
        for (const auto& report : comm->Reports())
            count += report.bytes.size() > 2 && report.bytes[1] == 0x13 ? 1 : 0;
        return count;
    }
};

// One request of the ordered table: the module commands it must send, whether it is echoed, and an
// optional check of their contents.
struct Row {
    const char* what;
    uint32_t id;
    Bytes payload;
    std::vector<std::pair<uint8_t, uint8_t>> commands; // id and sub-ID, in order
    bool echoed;
    std::function<void(const Commands&)> check;
};

TEST_F(ClientCommandsTest, RequestsSendTheirModuleCommandsInOrder)
{
    // Maps a configuration byte number to its field: numbers below 91 index bytes60to90 from 60,
    // larger ones index the table in rows of 26 from 100; for example 163 gives 63, so row 2,
    // column 11.
    auto configByte = [](int index, uint8_t expected) {
        return [=](const Commands& sent) {
            const devices::ConfigPayload config = ConfigOf(*Last(sent, 107));
            const uint8_t actual = index < 91 ? config.bytes60to90[index - 60] : config.table[(index - 100) / 26][(index - 100) % 26];
            EXPECT_EQ(actual, expected) << "configuration byte " << index;
        };
    };
    // Elevation is compared in degrees after converting back from radians; all three masks allow
    // 0.01 of rounding.
    auto masks = [](double elevationDegrees, float signal, float pdop) {
        return [=](const Commands& sent) {
            const devices::ConfigPayload config = ConfigOf(*Last(sent, 107));
            EXPECT_NEAR(config.elevationMask / kRadiansPerDegree, elevationDegrees, 0.01);
            EXPECT_NEAR(config.signalMask, signal, 0.01);
            EXPECT_NEAR(config.pdopMask, pdop, 0.01);
        };
    };
    // Rows run in order against one running receiver, so each sees the configuration the rows
    // before it left: mode 1 keeps the 3 set by mode 0, DGPS mode 6 keeps the 5 set by mode 1, and
    // the alternate-mask rows depend on the parameters sent before them.
    const std::vector<Row> rows = {
        {"position mode 0", 0x22, {0}, {{107, 2}}, false, configByte(60, 3)},
        {"position mode 1 leaves it", 0x22, {1}, {{107, 2}}, false, configByte(60, 3)},
        {"position mode 2", 0x22, {2}, {{107, 2}}, false, configByte(60, 5)},
        {"position mode 4", 0x22, {4}, {{107, 2}}, false, configByte(60, 1)},
        {"operating parameters", 0x2C, OperatingParameters(4, 10.0f, 33.0f, 6.0f), {{107, 2}}, false,
            [&](const Commands& sent) {
                // The 0x2C mode value (4 here) lands in configuration byte 62, next to the three
                // masks.
                masks(10.0, 33.0f, 6.0f)(sent);
                configByte(62, 4)(sent);
            }},
        {"alternate masks on", 0x2C02, {1, 2, 2, 2, 0, 0, 0, 0}, {{107, 2}, {107, 2}, {109, 0}}, false,
            masks(5.0, 12.0f, 99.0f)},
        {"operating parameters under the alternate masks", 0x2C, OperatingParameters(7, 15.0f, 20.0f, 5.0f),
            {{107, 2}}, false, masks(5.0, 12.0f, 99.0f)},
        {"alternate masks off puts the last parameters in force", 0x2C02, {0, 2, 1, 1, 0, 0, 0, 0},
            {{107, 2}, {107, 2}, {109, 0}}, false,
            [&](const Commands& sent) {
                masks(15.0, 20.0f, 5.0f)(sent);
                // With the alternate-mask ids the second command is the second 107, which carries
                // the switched-off masks.
                const devices::ConfigPayload config = ConfigOf(sent.back().id == 109 ? sent[1] : sent.back());
                EXPECT_EQ(config.bytes92to95[0], 1);
                EXPECT_EQ(config.bytes317to319[0], 1);
                EXPECT_EQ(config.bytes317to319[1], 1);
            }},
        {"DGPS mode 5", 0x62, {5}, {{107, 2}}, false, configByte(61, 3)},
        {"DGPS mode 1", 0x62, {1}, {{107, 2}}, false, configByte(61, 5)},
        {"DGPS mode 6 leaves the configuration's", 0x62, {6}, {{107, 2}}, false, configByte(61, 5)},
        {"DGPS mode 4 with a station", 0x62, {4, 0, 0x01, 0x02}, {{107, 2}, {108, 0}}, false,
            [&](const Commands& sent) {
                configByte(61, 0)(sent);
                // The station bytes 0x01, 0x02 of the request come out little-endian: dgps[4] is
                // 0x02 and dgps[5] is 0x01, so the test rebuilds 0x0102 from them.
                const Bytes& dgps = Last(sent, 108)->payload;
                ASSERT_GE(dgps.size(), 6u);
                EXPECT_EQ(dgps[4] | dgps[5] << 8, 0x0102);
            }},
        {"dynamics choice 2", 0x75, {2}, {{107, 2}}, false, configByte(65, 1)},
        {"correction age limit", 0x77, {0, 100}, {{107, 2}}, false,
            [](const Commands& sent) { EXPECT_EQ(ConfigOf(*Last(sent, 107)).ageLimit0, 100); }},
        {"0x7C00 choice 5", 0x7C00, {5}, {{107, 2}}, false,
            [&](const Commands& sent) {
                configByte(64, 2)(sent);
                configByte(63, 1)(sent);
            }},
        {"module reports", 0x8EB102, {1, 3, 1, 0}, {{107, 1}}, false,
            [&](const Commands& sent) {
                configByte(106, 1)(sent);
                configByte(107, 7)(sent);
            }},
        {"configuration switches", 0x8EB103, {2, 1, 0x02, 3, 0x05}, {{107, 1}}, false,
            [&](const Commands& sent) {
                configByte(106, 1)(sent);
                configByte(107, 0)(sent);
                configByte(163, 1)(sent);
                configByte(165, 0)(sent);
                configByte(166, 1)(sent);
            }},
        {"DGPS source", 0x8E89, Join({{2}, Bytes(23, 0), {0x02, 0}}), {{108, 0}}, false,
            [](const Commands& sent) {
                const Bytes& dgps = sent.back().payload;
                EXPECT_EQ(dgps[6], 3);
                EXPECT_EQ(dgps[8], 1);
            }},
        {"SBAS satellite 133 only", 0x8EA500, {1, 133, 1}, {{108, 0}}, false,
            [](const Commands& sent) {
                // Satellite bytes start at payload index 9 for satellite 120, so 133 sits at index
                // 22; it must hold 1 and every other SBAS satellite 3.
                const Bytes& dgps = sent.back().payload;
                // The check marks every satellite byte with 0x80.
                for (int satellite = 120; satellite <= 158; ++satellite)
                    EXPECT_EQ(dgps[9 + satellite - 120] & 0x7F, satellite == 133 ? 1 : 3) << satellite;
            }},
        {"force tracking SBAS 133", 0x3F, {0x22, 3, 133}, {{115, 0}}, false,
            [](const Commands& sent) { EXPECT_EQ(sent.back().payload, (Bytes{3, 133, 1, 0})); }},
        {"force tracking GLONASS by client code", 0x3F, {0x23, 4, 3, 7, 2}, {{115, 0}}, false,
            [](const Commands& sent) { EXPECT_EQ(sent.back().payload, (Bytes{4, 7, 2, 2})); }},
        {"force tracking an unknown system", 0x3F, {0x23, 4, 7, 7, 2}, {}, true, nullptr},
        {"GPS satellite mask", 0x3901, {1, 1, 3, 0, 1, 0}, {{116, 0}}, false,
            [](const Commands& sent) {
                // The module mask payload of the request {1, 1, 3, 0, 1, 0} must be {0, 3, 0, 1,
                // 0}.
                const Bytes& mask = sent.back().payload;
                EXPECT_EQ(mask, (Bytes{0, 3, 0, 1, 0}));
            }},
        {"GPS satellite mask longer than the system", 0x3901, Join({{1, 1, 33}, Bytes(33, 1)}), {}, false, nullptr},
        {"antenna value", 0x2C11, Join({{0, 5}, Bytes(14, 0)}), {{127, 0}}, false,
            [](const Commands& sent) {
                // The antenna value 5 from the request's second byte must appear at payload index
                // 4, with 2 at index 8.
                const Bytes& antenna = sent.back().payload;
                EXPECT_EQ(antenna[4], 5);
                EXPECT_EQ(antenna[8], 2);
            }},
        {"antenna value out of range", 0x2C11, Join({{0x01, 0x90}, Bytes(14, 0)}), {{127, 0}}, false,
            [](const Commands& sent) { EXPECT_EQ(sent.back().payload[4], 0); }},
        {"health", 0x26, {}, {{201, 0}}, false, nullptr},
        {"option bytes", 0x70, {1, 2, 3, 4}, {}, false, nullptr},
        {"unknown request", 0x99, {1}, {}, true, nullptr},
    };
    // Echoes are counted per row, so a row can only fail on its own echoes.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const size_t echoes = Echoes();
        const Commands sent = CommandsOf(row.id, row.payload);
        EXPECT_EQ(IdsOf(sent), row.commands);
        // The check runs only when the ids matched, so its Last lookups and fixed indexes find the
        // commands they expect.
        if (row.check && IdsOf(sent) == row.commands)
            row.check(sent);
        // An echo is sent before the marker's commands leave; none may come for a handled request.
        EXPECT_EQ(Echoes() - echoes, row.echoed ? comm->GetPortCount() : 0u);
    }
}

// Each case first clears the stored state, so the request finds no configuration and must ask the
// module for one.
TEST_F(ClientCommandsTest, WithoutAStoredConfigurationTheModuleIsAskedAndTheRequestEchoed)
{
    struct Case {
        uint32_t id;
        Bytes payload;
        std::vector<std::pair<uint8_t, uint8_t>> commands;
        const char* line;
    };
    const Case cases[] = {
        {0x22, {0}, {{208, 2}}, "Attempt to change position mode without valid cfg!"},
        {0x2C, OperatingParameters(1, 5, 5, 5), {{208, 2}}, "ZEMP operating params (0x2C) without valid config."},
        {0x2C01, F32(1.0f), {{208, 2}}, "ZEMP smart settings params (0x2C01) without valid config."},
        {0x2C02, {0, 0, 0, 0, 0, 0, 0, 0}, {{212, 0}, {208, 2}}, "ZEMP feature config switches (0x2C02) without valid config."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The count taken before the clear means the wait below sees only a 211 that the clear
        // itself sent.
        const size_t cleared = module->Commands().size();
        Manager().RequestClearStoredState();
        ASSERT_TRUE(olixtest::WaitFor([&] { return module->Commands().size() > cleared && module->Commands().back().id == 211; }));
        const size_t echoes = Echoes();
        EXPECT_EQ(IdsOf(CommandsOf(c.id, c.payload)), c.commands);
        EXPECT_TRUE(olixtest::Logged(log, c.line));
        // Besides asking the module, each request is echoed once per port as one nothing carried
        // out.
        EXPECT_EQ(Echoes() - echoes, comm->GetPortCount());
    }
}

TEST_F(ClientCommandsTest, UnsafeRequestsAreRefusedAndLogged)
{
    // A zero quiet interval keeps one case's refusal log line from being folded into the burst of
    // an earlier case.
    plat::SetIntervalMs("RequestBurstQuiet", 0); // each case's refusal is a burst of its own
    struct Case {
        const char* what;
        uint32_t id;
        Bytes payload;
        const char* line;
    };
    // The module port's own index is requested so that the first case targets whichever port the
    // fixture uses for the module.
    const uint8_t modulePort = static_cast<uint8_t>(comm->GetModulePortIndex());
    const Case cases[] = {
        {"the module port's settings", 0xBC, {modulePort, 9, 9, 3, 0, 0, 0, 2, 2, 0}, "ZEMP 0xBC: settings of port 7 refused"},
        {"a port the configuration locked", 0xBC, {1, 9, 9, 3, 0, 0, 0, 2, 2, 0}, "ZEMP 0xBC: settings of port 1 refused"},
        {"a port past the count", 0xBC, {8, 9, 9, 3, 0, 0, 0, 2, 2, 0}, "ZEMP 0xBC: settings of port 8 refused"},
        {"a .dat folder above the recording folder", 0x3F, Join({{0x40, 1, 2}, {'.', '.'}, {5}, {'x', '.', 'd', 'a', 't'}}),
            "ZEMP 0x3F: .dat log refused (relative folder)"},
        {"a .dat name with a path", 0x3F, Join({{0x40, 1, 0, 8}, {'/', 'e', 't', 'c', '/', 'x', 'y', 'z'}}),
            "ZEMP 0x3F: .dat log refused (path separator or reserved character)"},
    };
    // A refused setting is answered by no port configuration report, as if it had been taken.
    const auto portReports = [&] {
        // Counts port configuration reports (id byte 0xBC) so each case can show that its refusal
        // added none.
        size_t count = 0;
        for (const auto& report : comm->Reports())
            count += report.bytes.size() > 2 && report.bytes[1] == 0xBC ? 1 : 0;
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t reports = portReports();
        // A refused request sends the module nothing before the marker, and the receiver stays
        // running after all of them.
        EXPECT_TRUE(CommandsOf(c.id, c.payload).empty());
        EXPECT_TRUE(olixtest::LoggedPart(log, c.line));
        EXPECT_EQ(portReports(), reports);
    }
    EXPECT_EQ(HostState(), eRUNNING);
}

TEST_F(ClientCommandsTest, RecordingStartsInTheRecordingFolderAndStops)
{
    // The request's folder "runs" and name "run1.dat" are placed under the recording folder, as
    // the logged path shows.
    Request(0x3F, Join({{0x40, 1, 4}, {'r', 'u', 'n', 's'}, {8}, {'r', 'u', 'n', '1', '.', 'd', 'a', 't'}}));
    EXPECT_TRUE(log.WaitFor("ZEMP 0x3F: .dat log \\Windows\\OLIXData\\Dat\\runs\\run1.dat opened"));
    Request(0x3F, {0x40, 0});
    EXPECT_TRUE(log.WaitFor("ZEMP 0x3F: .dat log closed"));
}

// The status C byte of the receiver status report (0x4B) that the next health packet brings.
uint8_t StatusCOfNextHealth(RecordingComm& comm, const std::function<void()>& askHealth)
{
    // Only reports that start with 0x80, have id 0x4B and are longer than seven bytes count as
    // receiver status reports.
    auto statusReports = [&comm] {
        std::vector<Bytes> found;
        for (const auto& report : comm.Reports())
            if (report.bytes.size() > 7 && report.bytes[0] == 0x80 && report.bytes[1] == 0x4B)
                found.push_back(report.bytes);
        return found;
    };
    const size_t before = statusReports().size();
    askHealth();
    std::vector<Bytes> found;
    // Waits for a status report newer than those seen before the health request; when none arrives
    // the result is 0xFF.
    EXPECT_TRUE(olixtest::WaitFor([&] { return (found = statusReports()).size() > before; }));
    return found.empty() ? 0xFF : found.back()[6]; // 0x80, id, 0xFF, two length bytes, product code
}

TEST_F(ClientCommandsTest, ClientRequestsSayWhatHappened)
{
    const Bytes start = Join({{0x40, 1, 4}, {'r', 'u', 'n', 's'}, {8}, {'r', 'u', 'n', '1', '.', 'd', 'a', 't'}});
    const Bytes secondStart = Join({{0x40, 1, 4}, {'r', 'u', 'n', 's'}, {8}, {'r', 'u', 'n', '2', '.', 'd', 'a', 't'}});
    const Bytes zeroInName = Join({{0x40, 1, 0, 7}, {'a', 0, 'b', '.', 'd', 'a', 't'}});
    auto exists = [](const char* path) { return std::filesystem::exists(*plat::MapPath(path)); };
    auto statusC = [&] { return StatusCOfNextHealth(*comm, [&] { Request(0x26, {}); }); };
    struct Case {
        const char* what;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a version query leaves status C bit 4 clear",
            [&] {
                // A version query with no payload must leave bit 4 (0x10) of status C clear.
                Request(0x1F, {});
                EXPECT_EQ(statusC() & 0x10, 0);
            }},
        {"the silent version request sets status C bit 4",
            [&] {
                // The payload {0, 1} makes the version request silent, and that sets bit 4 in
                // status reports built afterwards.
                Request(0x1F, {0, 1});
                // A status report built before the request was taken still carries the old bit.
                EXPECT_TRUE(olixtest::WaitFor([&] { return (statusC() & 0x10) == 0x10; }));
            }},
        {"a start while a recording is open is refused",
            [&] {
                Request(0x3F, start);
                ASSERT_TRUE(log.WaitFor("ZEMP 0x3F: .dat log \\Windows\\OLIXData\\Dat\\runs\\run1.dat opened"));
                // A second start while run1.dat is open must be refused without opening or
                // creating run2.dat; closing afterwards leaves no recording open for the later
                // cases.
                Request(0x3F, secondStart);
                EXPECT_TRUE(log.WaitFor("ZEMP 0x3F: .dat log refused (a recording is open)"));
                EXPECT_FALSE(log.Contains("run2.dat opened"));
                EXPECT_FALSE(exists("\\Windows\\OLIXData\\Dat\\runs\\run2.dat"));
                Request(0x3F, {0x40, 0});
                EXPECT_TRUE(log.WaitFor("ZEMP 0x3F: .dat log closed"));
            }},
        {"a zero inside a file name is refused, not cut, and logged once with its count",
            [&] {
                // From a port of its own: the refusals of one port and id make one burst.
                for (int i = 0; i < 3; ++i)
                    Request(0x3F, zeroInName, kDetectPort);
                ASSERT_TRUE(log.WaitFor("ZEMP 0x3F: .dat log refused (zero inside a name) (2 more times)"));
                EXPECT_EQ(log.Count("ZEMP 0x3F: .dat log refused (zero inside a name)"), 1u);
                // Neither the name cut at the zero nor that name with .dat may exist, which shows
                // the name was refused rather than shortened.
                EXPECT_FALSE(exists("\\Windows\\OLIXData\\Dat\\a"));
                EXPECT_FALSE(exists("\\Windows\\OLIXData\\Dat\\a.dat"));
            }},
        {"an unknown request full of the escape byte is echoed, cut to fit its frame",
            [&] {
                const size_t echoes = Echoes();
                // 4000 escape bytes are far more than one newer frame holds, so the echo must be
                // shortened.
                Request(0x99, Bytes(4000, 0x80));
                ASSERT_TRUE(olixtest::WaitFor([&] { return Echoes() - echoes == comm->GetPortCount(); }));
                Bytes echo;
                for (const auto& report : comm->Reports())
                    if (report.bytes.size() > 2 && report.bytes[1] == 0x13)
                        echo = report.bytes;
                ASSERT_GT(echo.size(), 7u);
                // The newer framing splits the data length over bytes 3 and 4; the frame is five
                // header bytes, the data and four trailing bytes.
                const uint32_t length = zempframe::FromNewerHalves(echo[3], echo[4]);
                EXPECT_EQ(echo.size(), 5 + length + 4) << "the length field counts the data as sent";
                // The echo may lose at most one byte below the newer framing's data limit.
                EXPECT_GE(length, zempframe::kNewerMaxData - 1) << "cut only as far as it must be";
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

TEST_F(ClientCommandsTest, WrappedCorrectionsReachTheModule)
{
    // The correction block goes round the receive queue, so it has no order with later requests.
    Request(0x1A00, {0, 0, 0, 3, 0xD3, 0x00, 0x13});
    // Searches all module commands, not a range after a marker, because the correction goes round
    // the receive queue and has no order with later requests.
    EXPECT_TRUE(olixtest::WaitFor([&] {
        const Commands all = module->Commands();
        return std::any_of(all.begin(), all.end(),
            [](const auto& c) { return c.id == 120 && c.payload == Bytes{3, 0, 0xD3, 0x00, 0x13}; });
    }));
}

TEST_F(ClientCommandsTest, ResetRequestsResetTheModuleAndTheReceiver)
{
    const size_t before = module->Commands().size();
    Request(0x25, {});
    // A soft reset resets the receiver once, with false: its stored state is not cleared.
    ASSERT_TRUE(olixtest::WaitFor([&] { return host.Resets() == std::vector<bool>{false}; }));
    EXPECT_TRUE(olixtest::Logged(log, "ZEMP command 0x25 Soft Reset"));
    // The module must also get a 210 command after the request; only commands sent since it count.
    EXPECT_TRUE(olixtest::WaitFor([&] {
        const Commands all = module->Commands();
        return std::any_of(all.begin() + before, all.end(), [](const auto& c) { return c.id == 210; });
    }));
}

} // namespace
} // namespace controltest

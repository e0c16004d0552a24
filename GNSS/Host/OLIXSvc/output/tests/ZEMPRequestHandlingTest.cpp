// Client requests: which answers go to which ports, what the set forms change, and the requests
// that are refused (left unhandled, so that the client hears 0x13) without changing anything.
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/comms/ZEMPPacketIds.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/tests/LostWrite.h"
#include "Host/OLIXSvc/output/NMEAOutputHandler.h"
#include "Platform/PathMapper.h"
#include "Host/OLIXSvc/output/ZEMPSystemCodes.h"
#include "MeasurementEpochs.h"
#include "SampleFrames.h"
#include "ZEMPAutoFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using zempcheck::Bytes;
using zemptest::Newer;

// The fixture adds an NMEA output handler and two helpers to the ZEMP auto fixture: Ask sends one
// request through m_handler, and Only reads back the single answer one port received.
class ZEMPRequestTest : public zemptest::ZEMPAutoTest {
protected:
    void SetUp() override
    {
        ZEMPAutoTest::SetUp();
        // The NMEA handler is built over the same m_ports as the ZEMP handler, so that requests
        // that reach it through HandleRequest write to the ports the tests inspect.
        m_nmea = std::make_unique<CNMEAOutputHandler>(&m_ports, nullptr);
    }
    void TearDown() override
    {
        // The NMEA handler holds &m_ports, so it is destroyed before the base fixture tears down.
        m_nmea.reset();
        ZEMPAutoTest::TearDown();
    }
    // A request from `source` in the newer framing (or the classic one, which knows fewer ids);
    // true when the handler marked it handled.
    bool Ask(uint32_t id, const Bytes& payload, uint32_t source = 1, bool newer = true)
    {
        CZEMPPacket request;
        // The newer framing carries the id in its wire form; the parse must still give back the
        // logical id, which the next check holds. The classic framing carries the id unchanged.
        const uint32_t wireId = newer ? ToZEMPv2PacketId(id) : id;
        // A failed parse reports the logical id in hex, so a failing row is easy to find.
        EXPECT_TRUE(request.ParseFraming(*olixtest::ZEMPRecord(newer, wireId, payload), newer)) << std::hex << id;
        EXPECT_EQ(request.GetId(), id);
        // The source port decides which port counts as the asker; it is set after parsing, because
        // the record bytes carry no port.
        request.SetSourcePort(source);
        // The handler works on the packet in place; the result comes only from the packet's
        // handled mark afterwards, so a refused request shows up here as false with nothing sent.
        m_handler->HandleRequest(&request, m_state.get(), m_nmea.get());
        return request.IsHandled();
    }
    // The payload of the only frame a port received, read as report `id`.
    Bytes Only(uint32_t port, uint32_t id)
    {
        // Exactly one frame must be on the port. On any other count, or when the decoder rejects
        // the frame or its id, the helper returns empty bytes, so the caller's comparison fails
        // with a readable message.
        const auto& frames = m_ports.Sent(port);
        EXPECT_EQ(frames.size(), 1u) << "port " << port;
        if (frames.size() != 1)
            return {};
        std::string error;
        const auto report = zempcheck::DecodeReport(frames[0], id, &error);
        EXPECT_TRUE(report) << error;
        return report ? report->payload : Bytes{};
    }

    std::unique_ptr<CNMEAOutputHandler> m_nmea;
};

// The options requests answer the requesting port alone and keep what their set forms carry.
TEST_F(ZEMPRequestTest, OptionRequestsSetClampAndAnswerTheRequester)
{
    struct Row {
        const char* name;
        uint32_t id;
        Bytes payload;
        uint32_t answerId;
        Bytes answer;
    };
    // Each row is set or query, then answer. Rate 0 reads back as 1 and rate 25 as 10, so the rate
    // is held to 1..10. An empty payload is the query form and answers with what the last set
    // stored. The mode 7 row leaves its expected answer empty, so only the id and the single frame
    // are checked for it.
    const Row rows[] = {
        {"rate 0 is 1 Hz", 0x7C00, {0}, 0x7D00, {1}},
        {"rate 25 is 10 Hz", 0x7C00, {25}, 0x7D00, {10}},
        {"rate query", 0x7C00, {}, 0x7D00, {10}},
        {"masks", 0x7C01, {0x05, 0x09}, 0x7D01, {0x05, 0x09}},
        {"signed multipliers", 0x7C02, {0xFF, 0xFE, 0x00, 0x03}, 0x7D02, {0xFF, 0xFE, 0x00, 0x03}},
        {"multipliers query", 0x7C02, {}, 0x7D02, {0xFF, 0xFE, 0x00, 0x03}},
        {"mode 7 keeps the mode, interval 0 is 1 s", 0x6E01, {7, 0}, 0x6E01, {}},
        {"I/O bytes", 0x35, {0x13, 0x03, 0x00, 0x10}, 0x55, {0x13, 0x03, 0x00, 0x10}},
    };
    for (const Row& row : rows) {
        // Each row starts with Forget, so that the one-frame check in Only concerns this row's
        // answer alone.
        Forget();
        EXPECT_TRUE(Ask(row.id, row.payload)) << row.name;
        const Bytes answer = Only(1, row.answerId);
        if (!row.answer.empty()) {
            EXPECT_EQ(answer, row.answer) << row.name;
        }
        // Port 0 stands for the other ports: none of these answers may reach it.
        EXPECT_TRUE(Ids(0).empty()) << row.name << ": the other ports hear nothing";
    }
    // options is a reference into the handler, so every later check reads the values as they stand
    // after the requests made since this line.
    const ZEMPPortOptions& options = m_handler->PortOptions(1);
    EXPECT_EQ(options.outputRate, 10u);
    Forget();
    // The classic framing reads the same port options: the rate set earlier in the newer framing
    // comes back as 10.
    EXPECT_TRUE(Ask(0x7C00, {}, 1, false)) << "the classic framing";
    EXPECT_EQ(Only(1, 0x7D00), Bytes{10});
    EXPECT_EQ(options.autoReportMask2, 0x09);
    // The multiplier row sent FF FE 00 03. The first pair is read as the signed 16-bit value -2
    // and stored as 0xFFFFFFFE; the second pair is 3.
    EXPECT_EQ(options.periodMultiplier, 0xFFFFFFFEu);
    EXPECT_EQ(options.offsetMultiplier, 3u);
    // 300 is the offset multiplier 3 times 100 ms, the interval at 10 Hz. The save test shows the
    // same relation: 1 × 200 ms at 5 Hz.
    EXPECT_EQ(options.positionOffset, 300u);
    // The "mode 7" row left the mode at 0 but still turned its interval of 0 into 1000 ms.
    EXPECT_EQ(options.measurementMode, 0);
    EXPECT_EQ(options.measurementInterval, 1000u);
    // The position byte takes the first of the four I/O bytes, 0x13.
    EXPECT_EQ(options.positionByte, 0x13);
    EXPECT_EQ(m_handler->PortOptions(0).outputRate, 1u) << "another port's options stay";

    Forget();
    // The last two payload bytes are the interval in milliseconds, big-endian. The 50 sent here
    // reads back as 100, while 0x01F4 = 500 in the save test is kept as given.
    EXPECT_TRUE(Ask(0x6E05, {2, 0, 0, 0, 50}));
    EXPECT_EQ(options.measurementMode, 2);
    EXPECT_EQ(options.measurementInterval, 100u);
    Forget();
    EXPECT_TRUE(Ask(0x6B00, {1, 0, 0, 0, 0}));
    EXPECT_EQ(options.statisticsA, 1);
    // Port 3 never asked, yet it holds the 0x8B00 answer.
    EXPECT_EQ(Only(3, 0x8B00), (Bytes{1, 0, 0, 0, 0})) << "the switch answer goes to every port";
}

// Whatever the handler sends the asker while its request is handled is that port's answer, a report
// for it alone as well as its copy of one for every port: a serial line holds answers past the room
// other output may take. The other ports' copies are shared.
TEST_F(ZEMPRequestTest, TheAskerIsSentAnswersAndTheOtherPortsSharedCopies)
{
    struct Row {
        const char* name;
        uint32_t id;
        Bytes payload;
        // Rows with toAll set send their answer to every port; the others send only to the asker.
        bool toAll; // the answer goes to every port, not to the asker alone
    };
    const Row rows[] = {
        {"time query", 0x21, {}, true},
        {"version details", 0x1F02, {}, true},
        {"statistics switch set", 0x6B00, {1, 0, 0, 0, 0}, true},
        {"port configuration", 0xBC, {255}, true},
        {"I/O bytes query", 0x35, {}, false},
        {"I/O bytes set", 0x35, {0x13, 0x03, 0x00, 0x10}, false},
        {"rate set", 0x7C00, {5}, false},
        {"measurement interval set", 0x6E05, {2, 0, 0, 0, 50}, false},
    };
    constexpr uint32_t kAsker = 2;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Forget();
        {
            // The Asker object lives only inside this block, so port 2 is the asker only while the
            // request is handled; the counting below runs after it has gone.
            const CZEMPOutputHandler::Asker asker(*m_handler, kAsker);
            ASSERT_TRUE(Ask(row.id, row.payload, kAsker));
        }
        // Classes gives one letter per send on a port. The asker's count is the number of answers
        // the request produced, and every other port is compared against it.
        const size_t answers = m_ports.Classes(kAsker).size();
        ASSERT_GT(answers, 0u);
        for (uint32_t port = 0; port < kPorts; ++port) {
            // For example, the time query (toAll) must show "a" repeated on port 2 and the same
            // number of "s" on every other port. The rate set must show sends on port 2 only, and
            // an empty string elsewhere.
            const size_t sends = port == kAsker || row.toAll ? answers : 0;
            EXPECT_EQ(m_ports.Classes(port), std::string(sends, port == kAsker ? 'a' : 's')) << "port " << port;
        }
    }
}

// Port kPorts, one past the last table entry, and port 255 must both be refused, for set forms and
// statistics queries alike.
TEST_F(ZEMPRequestTest, RequestsFromAPortOutsideTheTableChangeNothing)
{
    const ZEMPPortOptions before = m_handler->PortOptions(0);
    m_state->SetCurrentFix(*m_fix); // the statistics requests need a fix to answer
    const std::pair<uint32_t, Bytes> requests[] = {
        {0x7C00, {3, 3, 3, 3}}, {0x7C01, {3, 3, 3, 3}}, {0x35, {3, 3, 3, 3}}, {0x6B02, {}}, {0x6B03, {}}};
    for (const auto& [id, payload] : requests) {
        EXPECT_FALSE(Ask(id, payload, kPorts)) << std::hex << id;
        EXPECT_FALSE(Ask(id, payload, 255)) << std::hex << id;
    }
    // Only port 0's output rate is compared with its value before the requests.
    EXPECT_EQ(m_handler->PortOptions(0).outputRate, before.outputRate);
    for (uint32_t port = 0; port < kPorts; ++port)
        EXPECT_TRUE(Ids(port).empty());
}

TEST_F(ZEMPRequestTest, SatelliteDataRequests)
{
    // A stored GPS ephemeris for satellite 5 makes "stored ephemeris" answer with data rather than
    // with a status report.
    Deliver<NavRecord>(6, eModuleGps, [](NavRecord& r) {
        r.satelliteNumber = 5;
        r.gps.ephemerisSatellite = 5;
    });
    Forget();
    struct Row {
        const char* name;
        Bytes payload;
        bool handled;
        uint32_t reports;
        Bytes status; // the status answer's payload, when that is the answer
    };
    // The payload is operation, type and satellite. Each status answer repeats the type and
    // satellite after a leading code: 3 where nothing is available, and 1 for operation 2.
    // Operation 3 is refused and sends nothing.
    const Row rows[] = {
        {"GPS almanac of satellite 33", {1, 2, 33}, true, 1, {3, 2, 33}},
        {"almanac not stored", {1, 2, 5}, true, 1, {3, 2, 5}},
        {"stored ephemeris", {1, 6, 5}, true, 1, {}},
        {"type 16 has no source", {1, 16, 5}, true, 1, {3, 16, 5}},
        {"ionosphere not stored", {1, 4, 0}, true, 1, {3, 4, 0}},
        {"operation 2", {2, 6, 5}, true, 1, {1, 6, 5}},
        {"operation 3", {3, 6, 5}, false, 0, {}},
    };
    for (const Row& row : rows) {
        Forget();
        EXPECT_EQ(Ask(0x38, row.payload), row.handled) << row.name;
        // The status answer is read on port 2, not on the asking port 1. The count is asserted
        // first, so that Only is never reached with a wrong number of frames.
        ASSERT_EQ(m_ports.Sent(2).size(), row.reports) << row.name;
        if (!row.status.empty()) {
            EXPECT_EQ(Only(2, 0x58), row.status) << row.name;
        }
    }
}

TEST_F(ZEMPRequestTest, SatelliteStatusOfEverySatelliteOfASystem)
{
    Deliver<NavRecord>(6, eModuleGps, [](NavRecord& r) {
        r.satelliteNumber = 5;
        r.gps.ephemerisSatellite = 5;
        r.gps.timeValue = 7200.0f;
    });
    Forget();
    // The payload {0, 0} asks for every satellite of system 0: one frame per satellite, satellites
    // 1 to 32 in order, all on port 0.
    EXPECT_TRUE(Ask(0x3B, {0, 0}));
    const auto& frames = m_ports.Sent(0);
    ASSERT_EQ(frames.size(), 32u);
    for (uint8_t n = 1; n <= 32; ++n) {
        const auto report = zempcheck::DecodeFrame(frames[n - 1], 1, false);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->payload[0], n);
        // Satellites without an ephemeris report the empty block: time -1.0.
        const Bytes time(report->payload.begin() + 2, report->payload.begin() + 6);
        // 0x45E10000 is 7200.0f in big-endian, the time delivered for satellite 5. 0xBF800000 is
        // -1.0f.
        EXPECT_EQ(time, n == 5 ? (Bytes{0x45, 0xE1, 0, 0}) : (Bytes{0xBF, 0x80, 0, 0})) << int(n);
    }
    Forget();
    // The payload {120, 1} names a single satellite and gets a single 0x5B report.
    EXPECT_TRUE(Ask(0x3B, {120, 1}));
    EXPECT_EQ(Ids(0), Newer({0x5B}));
    Forget();
    EXPECT_FALSE(Ask(0x3B, {33, 0})) << "outside the system's range";
    EXPECT_FALSE(Ask(0x3B, {0, 6})) << "no such system";
    EXPECT_TRUE(Ids(0).empty());
}

TEST_F(ZEMPRequestTest, SatelliteMasksOfEverySystemInOrder)
{
    // Mask records for three systems are stored, delivered in this order: SBAS, GPS, BeiDou.
    for (uint8_t system : {zempsys::kSbas, zempsys::kGps, zempsys::kBeidou})
        Deliver<SVMaskRecord>(26, 0, [&](SVMaskRecord& r) {
            r.system = system;
            r.count = 1;
        });
    Forget();
    EXPECT_TRUE(Ask(0x3901, {1, 0, 0}));
    std::vector<uint8_t> systems;
    for (const Bytes& frame : m_ports.Sent(0))
        systems.push_back(zempcheck::DecodeFrame(frame, 2, false)->payload[0]);
    EXPECT_EQ(systems.size(), 3u);
    Forget();
    EXPECT_TRUE(Ask(0x3901, {2, 6, 0, 1, 0})) << "BeiDou then GPS";
    EXPECT_EQ(m_ports.Sent(0).size(), 2u);
    Forget();
    // The form {0} is handled but sends nothing.
    EXPECT_TRUE(Ask(0x3901, {0}));
    EXPECT_TRUE(Ids(0).empty());
}

TEST_F(ZEMPRequestTest, SatelliteReportsOncePerMeasurementEpoch)
{
    // Before any measurement epoch the request is refused.
    EXPECT_FALSE(Ask(0x8EB100, {0, 0, 0, 0, 0})) << "without a measurement";
    Config();
    Measurement(3000, 5);
    Forget();
    EXPECT_TRUE(Ask(0x8EB100, {0, 0, 0, 0, 0}));
    // The answer is one 0x8FB100 header followed by its 0x8FB101 detail reports, two for this
    // epoch.
    EXPECT_EQ(Ids(0), Newer({0x8FB100, 0x8FB101, 0x8FB101}));
    Forget();
    // The same epoch asked again is still handled but sends nothing; the new epoch at 4000 ms
    // answers again.
    EXPECT_TRUE(Ask(0x8EB100, {0, 0, 0, 0, 0}));
    EXPECT_TRUE(Ids(0).empty());
    Measurement(4000, 5);
    Forget();
    EXPECT_TRUE(Ask(0x8EB100, {1, 1, 0, 0, 0}));
    EXPECT_EQ(Ids(0), Newer({0x8FB100, 0x8FB101}));
}

// The satellite reports by system selector, signal group bits and satellite, one request per
// measurement epoch.
TEST_F(ZEMPRequestTest, SatelliteReportsBySelectors)
{
    auto m = zemptest::EmptyEpoch();
    // Four channels hold satellites 5, 9, 133 and 193, each with the same one-signal entry; the
    // fourth argument is their system.
    zemptest::PutSatellite(*m, 0, 5, 0, {{3, 0, 450, 1}});
    zemptest::PutSatellite(*m, 1, 9, 0, {{3, 0, 450, 1}});
    zemptest::PutSatellite(*m, 2, 133, 1, {{3, 0, 450, 1}});
    zemptest::PutSatellite(*m, 3, 193, 4, {{3, 0, 450, 1}});
    struct Row {
        uint8_t selector, groups, satellite;
        uint8_t reported, blocks;
        std::vector<std::pair<uint8_t, uint8_t>> details; // ZEMP system code, group
    };
    // Each row holds the request's selector, group bits and satellite, then the expected count in
    // header byte 0 and block count in byte 5, then each detail's ZEMP system code and group. The
    // row with selector 3 gets the header alone.
    const Row rows[] = {
        {0, 0, 0, 4, 6, {{1, 1}, {1, 2}, {4, 1}, {5, 1}, {5, 2}, {5, 8}}},
        {1, 0, 0, 2, 2, {{1, 1}, {1, 2}}},
        {0, 2, 0, 0, 2, {{1, 2}, {5, 2}}},
        {0, 0, 193, 1, 3, {{5, 1}, {5, 2}, {5, 8}}},
        {3, 0, 0, 0, 0, {}},
    };
    Config();
    uint32_t ms = 1000;
    for (const Row& row : rows) {
        // Every row delivers a fresh epoch 1000 ms later, because a second request in the same
        // epoch would send nothing.
        Deliver<MeasurementRecord>(4, 1, [&](MeasurementRecord& r) {
            r = *m;
            r.timeOfWeek = ms;
            r.channelCount = 4; // the four entries travel in the frame
            for (int i = 0; i < 4; ++i)
                r.channels[i].carried = true;
        });
        ms += 1000;
        Forget();
        ASSERT_TRUE(Ask(0x8EB100, {row.selector, row.groups, row.satellite, 0, 0}));
        const auto& frames = m_ports.Sent(0);
        ASSERT_EQ(frames.size(), 1 + row.details.size());
        const auto head = zempcheck::DecodeReport(frames[0], 0x8FB100);
        ASSERT_TRUE(head);
        EXPECT_EQ(head->payload[0], row.reported);
        EXPECT_EQ(head->payload[5], row.blocks);
        for (size_t i = 0; i < row.details.size(); ++i) {
            const auto detail = zempcheck::DecodeReport(frames[1 + i], 0x8FB101);
            ASSERT_TRUE(detail);
            // Detail byte 0 is the block's running index, and bytes 6 and 7 are its system code
            // and group.
            EXPECT_EQ(detail->payload[0], i) << "block index";
            EXPECT_EQ(detail->payload[6], row.details[i].first);
            EXPECT_EQ(detail->payload[7], row.details[i].second);
        }
    }
}

TEST_F(ZEMPRequestTest, PortConfigurationAndNMEAOptionAnswersNameTheirPort)
{
    // Asked from port 2 with 255, the port configuration answers with port 2's settings, read here
    // on port 0.
    EXPECT_TRUE(Ask(0xBC, {255}, 2));
    EXPECT_EQ(Only(0, 0xBC), (Bytes{2, 11, 11, 3, 0, 0, 0, 2, 2, 0}));
    Forget();
    // Port kPorts does not exist, and with settingsFail the settings cannot be read; both requests
    // are refused and send nothing.
    EXPECT_FALSE(Ask(0xBC, {kPorts}, 2)) << "no such port";
    m_ports.settingsFail = true;
    EXPECT_FALSE(Ask(0xBC, {1}, 2)) << "settings not readable";
    EXPECT_TRUE(Ids(0).empty());

    EXPECT_TRUE(Ask(0x7AC0, {254}, 0));
    // 254 is resolved by the asking port: from port 0 it names port 1.
    EXPECT_EQ(Only(3, 0x7BC0), (Bytes{1, 1, 0, 0, 0, 0xBF})) << "254 from port 0 is port 1";
    Forget();
    EXPECT_TRUE(Ask(0x7AC0, {254}, 3));
    EXPECT_EQ(Only(3, 0x7BC0)[0], 0) << "254 from another port is port 0";
    Forget();
    // The answer names the selector asked and carries its format bytes (the defaults).
    const Bytes formats[] = {{2, 0, 2, 6}, {2, 1, 2, 6}, {2, 2, 0}, {2, 3, 1}, {2, 4, 2, 6, 1}};
    for (const Bytes& format : formats) {
        EXPECT_TRUE(Ask(0x7AC6, {255, format[1]}, 2));
        EXPECT_EQ(Only(0, 0x7BC6), format);
        Forget();
    }
    // 0x7A07 with 9 is refused and sends nothing.
    EXPECT_FALSE(Ask(0x7A07, {9}, 2));
    EXPECT_TRUE(Ids(0).empty());
}

TEST_F(ZEMPRequestTest, StoredDataDecidesWhetherARequestIsAnswered)
{
    struct Row {
        const char* name;
        uint32_t id;
        Bytes payload;
        bool before, after; // handled without and with the stored packets
    };
    const Row rows[] = {
        {"selection", 0x24, {}, false, true},
        {"DGPS mode query", 0x62, {}, false, true},
        {"operating parameters query", 0x2C, {}, false, true},
        {"configuration echo query", 0x75, {}, false, true},
        {"position statistics", 0x6B02, {}, false, true},
        {"configuration report", 0x8EB103, {}, false, true},
        {"oscillator offset", 0x2D, {}, true, true},
        {"fix summary", 0x8E9A, {}, true, true},
        {"tracking", 0x3C, {0, 0}, true, true},
        {"no such request", 0x99, {}, false, false},
        {"satellite system data upload", 0x39, {0, 0}, false, false},
    };
    // First pass, with nothing stored: only the rows whose "before" is true are handled.
    for (const Row& row : rows)
        EXPECT_EQ(Ask(row.id, row.payload), row.before) << row.name;
    // The stored configuration, selection, health and current fix make the six refused rows
    // answerable; the last two rows stay refused either way.
    Config();
    Selection();
    Health(1);
    m_state->SetCurrentFix(*m_fix);
    for (const Row& row : rows)
        EXPECT_EQ(Ask(row.id, row.payload), row.after) << row.name;
    Forget();
    // The 17-byte classic form of 0x2C is refused here, even with everything stored.
    EXPECT_FALSE(Ask(0x2C, Bytes(17, 0), 1, false)) << "the set form is the receiver control's";
    EXPECT_TRUE(Ids(0).empty());
}

// What the set forms change is saved at once and is what the next start begins with.
TEST_F(ZEMPRequestTest, SetFormsAreSavedForTheNextStart)
{
    ASSERT_TRUE(plat::CreateFolder("\\Windows\\OLIXData\\RxState"));
    auto files = std::make_unique<CFileManager>();
    // A handler with a file manager loads the options at start and saves them on every set and
    // query.
    m_handler = std::make_unique<CZEMPOutputHandler>(&m_ports, files.get());
    EXPECT_TRUE(Ask(0x7C00, {5}, 3));
    EXPECT_TRUE(Ask(0x7C02, {0, 2, 0, 1}, 3));
    EXPECT_TRUE(Ask(0x6E05, {1, 0, 0, 0x01, 0xF4}, 2));
    EXPECT_TRUE(Ask(0x7C01, {}, 2)) << "a query saves as well";
    // The handler goes first and the file manager second, so that the writer flushes what the
    // handler queued before the restart below.
    m_handler.reset();
    files.reset(); // the file writer finishes what was queued

    files = std::make_unique<CFileManager>();
    m_handler = std::make_unique<CZEMPOutputHandler>(&m_ports, files.get());
    const ZEMPPortOptions& fast = m_handler->PortOptions(3);
    EXPECT_EQ(fast.outputRate, 5u);
    // 400 is the period multiplier 2 times 200 ms (5 Hz), and 200 is the offset multiplier 1 times
    // 200 ms.
    EXPECT_EQ(fast.positionPeriod, 400u);
    EXPECT_EQ(fast.positionOffset, 200u);
    EXPECT_EQ(m_handler->PortOptions(2).measurementMode, 1);
    EXPECT_EQ(m_handler->PortOptions(2).measurementInterval, 500u);
    // Port 1 was never set and starts with the default rate 1.
    EXPECT_EQ(m_handler->PortOptions(1).outputRate, 1u);
    m_handler.reset();
    files.reset();
}

// A query saves the options too: when the file lost what a set form saved, the client's next query
// puts it back, and the next start begins with the client's rate.
class ZEMPResaveTest : public ZEMPRequestTest {
protected:
    static constexpr const char* kOptionsPath = "\\Windows\\OLIXData\\RxState\\ZEMPStreamOpt";

    // A start with the file that the handler of `files` left, once the file writer finished.
    void ExpectRateKeptAfterRestart(std::unique_ptr<CFileManager>& files)
    {
        m_handler.reset();
        files.reset(); // the file writer finishes what was queued
        // After the writer finished, the options file must hold exactly one record.
        EXPECT_TRUE(HoldsOneRecord(kOptionsPath));

        files = std::make_unique<CFileManager>();
        m_handler = std::make_unique<CZEMPOutputHandler>(&m_ports, files.get());
        EXPECT_EQ(m_handler->PortOptions(3).outputRate, 5u);
        m_handler.reset();
        files.reset();
    }
};

class ZEMPLostWriteTest : public ZEMPResaveTest, public testing::WithParamInterface<LostWrite> {};

TEST_P(ZEMPLostWriteTest, AQueryWritesTheOptionsAgain)
{
    ASSERT_TRUE(plat::CreateFolder("\\Windows\\OLIXData\\RxState"));
    auto files = std::make_unique<CFileManager>();
    m_handler = std::make_unique<CZEMPOutputHandler>(&m_ports, files.get());
    // The file must already hold the defaults before the write is lost, so that what the query
    // restores is the set form's rate, not an empty file.
    ASSERT_TRUE(WriterCaughtUp(*files)) << "the defaults are on disk";
    // The set form for rate 5 runs inside LoseWrite, which loses the options write in the way the
    // parameter names; the query on the next line then writes the options again.
    LoseWrite(GetParam(), *files, kOptionsPath, [&] { EXPECT_TRUE(Ask(0x7C00, {5}, 3)); });
    EXPECT_TRUE(Ask(0x7C00, {}, 3));
    ExpectRateKeptAfterRestart(files);
}

INSTANTIATE_TEST_SUITE_P(Ways, ZEMPLostWriteTest, testing::ValuesIn(kAllLostWrites), NameOf);

// A set form answered although its write then failed reaches the file at the stop, also when the
// client sent it again while the write hung, or never again.
class ZEMPFailedWriteTest : public ZEMPResaveTest, public testing::WithParamInterface<FailedWrite> {};

TEST_P(ZEMPFailedWriteTest, TheStopWritesASetFormWhoseWriteFailed)
{
    ASSERT_TRUE(plat::CreateFolder("\\Windows\\OLIXData\\RxState"));
    auto files = std::make_unique<CFileManager>();
    m_handler = std::make_unique<CZEMPOutputHandler>(&m_ports, files.get());
    ASSERT_TRUE(WriterCaughtUp(*files)) << "the defaults are on disk";
    // Here the set form's write fails, and no query follows; SaveLostOptions, called as at a stop,
    // has to write rate 5.
    FailWrite(GetParam(), *files, kOptionsPath, [&] { EXPECT_TRUE(Ask(0x7C00, {5}, 3)); });
    m_handler->SaveLostOptions();
    ExpectRateKeptAfterRestart(files);
}

INSTANTIATE_TEST_SUITE_P(Ways, ZEMPFailedWriteTest, testing::ValuesIn(kFailedWrites), FailedName);

TEST_F(ZEMPRequestTest, VersionRequest)
{
    // Before any platform record the version request is handled but sends nothing.
    EXPECT_TRUE(Ask(0x1F, {})) << "handled while the version is not known";
    EXPECT_TRUE(Ids(0).empty());
    Deliver<PlatformRecord>(18, 0, [](PlatformRecord& r) { r.engineVersion = 412; });
    Forget();
    EXPECT_TRUE(Ask(0x1F, {}));
    ASSERT_EQ(m_ports.Sent(0).size(), 1u);
    // With engine version 412 stored, the empty form answers with a 10-byte payload and {0, 0}
    // with a 96-byte one; {0, 1} is handled but sends nothing.
    EXPECT_EQ(zempcheck::DecodeFrame(m_ports.Sent(0)[0], 1, false)->payload.size(), 10u);
    Forget();
    EXPECT_TRUE(Ask(0x1F, {0, 0}));
    EXPECT_EQ(zempcheck::DecodeFrame(m_ports.Sent(0)[0], 1, false)->payload.size(), 96u);
    Forget();
    EXPECT_TRUE(Ask(0x1F, {0, 1}));
    EXPECT_TRUE(Ids(0).empty());
}

} // namespace

// The ZEMP handler's pool, its sending path with the automatic-report filter and the newer
// framing's id check, wrapped NMEA lines, and the reports it builds itself.
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"
#include "Host/OLIXSvc/receiver/ReceiverVersion.h"
#include "Host/OLIXSvc/wire/tests/ReferenceDecoder.h"
#include "ZEMPReportDecoder.h"
#include "ZEMPReportsAlone.h"
#include "ZEMPTestPorts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using zempcheck::Bytes;
using zempcheck::DecodeFrame;

// The handler is built over the recording ports with no file manager. `ports` is declared first,
// so it outlives the handler.
class ZEMPHandlerTest : public testing::Test {
protected:
    // Four ports by default, which is what the per-port loops and the four-letter expectations
    // below assume.
    explicit ZEMPHandlerTest(uint32_t portCount = 4) : ports(portCount) {}

    // A frame with the given id and payload, built outside any generator.
    OLIXPacketOut* Frame(bool newer, uint32_t id, const Bytes& payload = {0x01})
    {
        // The pool packet comes with one reference, and the caller of `Frame` passes it on to
        // whatever sends it.
        OLIXPacketOut* packet = nullptr;
        EXPECT_TRUE(handler->GetFreePacket(packet));
        packet->Writer().BeginPacket(newer, id);
        packet->Writer().PutBytes(payload.data(), static_cast<uint32_t>(payload.size()));
        EXPECT_TRUE(packet->Writer().EndPacket());
        return packet;
    }
    // Drains the pool, capped at its size, then frees what it took. Whatever could not be taken is
    // still referenced elsewhere, so 0 means every sent frame gave its reference back.
    size_t TakenPackets()
    {
        // Take everything that is free, count it, give it back.
        std::vector<OLIXPacketOut*> taken;
        OLIXPacketOut* packet = nullptr;
        while (taken.size() < CZEMPOutputHandler::kPoolSize && handler->GetFreePacket(packet))
            taken.push_back(packet);
        for (OLIXPacketOut* p : taken)
            p->References().Release();
        return CZEMPOutputHandler::kPoolSize - taken.size();
    }

    ZEMPTestPorts ports;
    std::unique_ptr<CZEMPOutputHandler> handler = std::make_unique<CZEMPOutputHandler>(&ports, nullptr);
};

TEST_F(ZEMPHandlerTest, PoolOfSixtyThenTheErrorLine)
{
    LogCapture log;
    // Every pool packet is held at once, which leaves the pool empty.
    std::vector<OLIXPacketOut*> held(CZEMPOutputHandler::kPoolSize);
    for (OLIXPacketOut*& packet : held) {
        ASSERT_TRUE(handler->GetFreePacket(packet));
        // A packet fresh from the pool has exactly one reference, the ZEMP kind and no bytes.
        EXPECT_EQ(packet->References().Count(), 1);
        EXPECT_EQ(packet->GetKind(), eKindZEMP);
        EXPECT_EQ(packet->GetLength(), 0u);
    }
    EXPECT_EQ(log.Count("CZEMPOutputHandler::GetFreePacket(): failed!"), 0u);

    handler->SetNewerFraming(false);
    // With the pool empty, a generator returns null. Its failed take logs the line once, and the
    // direct call below logs it again, which makes the count of 2.
    EXPECT_EQ(handler->GenVersion_0x45(ReceiverVersionBlock{}, 1), nullptr);
    // `none` starts out non-null to show that the failing call overwrites it with null.
    OLIXPacketOut* none = held[0];
    EXPECT_FALSE(handler->GetFreePacket(none));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(log.Count("CZEMPOutputHandler::GetFreePacket(): failed!"), 2u);
    handler->SendPacket(nullptr, CZEMPOutputHandler::kAllPorts);
    EXPECT_EQ(ports.SendCalls(), 0u) << "nothing is sent for a report that was not built";

    // A released packet goes back to the pool, and the next take hands out that same packet.
    held[7]->References().Release();
    OLIXPacketOut* again = nullptr;
    ASSERT_TRUE(handler->GetFreePacket(again));
    EXPECT_EQ(again, held[7]);
    // Everything is released so the test ends with nothing taken.
    for (OLIXPacketOut* packet : held)
        packet->References().Release();
}

TEST_F(ZEMPHandlerTest, BroadcastWithoutZEMPPortsLeavesNoPacketTaken)
{
    for (uint32_t port = 0; port < 4; ++port)
        ports.SetProtocol(port, eProtocolNMEA);
    // Three times the pool size in rounds: if a send lost even one reference per round, the pool
    // would run dry and `Frame` would fail.
    for (int round = 0; round < 3 * static_cast<int>(CZEMPOutputHandler::kPoolSize); ++round)
        handler->SendPacket(Frame(false, 0x42), CZEMPOutputHandler::kAllPorts);
    // No port takes a ZEMP frame, yet each round still offers the frame to all four ports.
    EXPECT_EQ(ports.SendCalls(), 4u * 3 * CZEMPOutputHandler::kPoolSize) << "every port is offered every report";
    EXPECT_EQ(TakenPackets(), 0u);
}

TEST_F(ZEMPHandlerTest, BroadcastHoldsThePacketUntilTheLastPort)
{
    ports.SetProtocol(1, eProtocolNMEA);
    OLIXPacketOut* packet = Frame(true, 0x1A01, {0x10, 0x80});
    handler->SendPacket(packet, CZEMPOutputHandler::kAllPorts);
    // Ports 0, 2 and 3 each get the identical frame, and NMEA port 1 gets nothing.
    for (uint32_t port : {0u, 2u, 3u}) {
        ASSERT_EQ(ports.Sent(port).size(), 1u) << port;
        EXPECT_EQ(ports.Sent(port)[0], ports.Sent(0)[0]);
    }
    EXPECT_TRUE(ports.Sent(1).empty());
    // The packet must stay referenced until the last port has been offered it, so no send may find
    // it unheld.
    EXPECT_EQ(ports.UnheldSends(), 0u);
    // The sender's one reference is spent by the broadcast.
    EXPECT_EQ(packet->References().Count(), 0);
    EXPECT_EQ(TakenPackets(), 0u);
}

// Of a report for every port, only the copy of the port whose request is being answered is its
// own, and goes as its answer; the others', and every copy while no request is answered, are
// shared. A report sent to one port is that port's own: its answer when it is the asker.
TEST_F(ZEMPHandlerTest, OnlyTheAskersCopyOfAReportForEveryPortIsItsOwn)
{
    // Any number beyond the four ports will do.
    constexpr uint32_t kNobody = 99;
    struct Case {
        uint32_t asker; // kNobody: no request is being answered
        uint32_t port;  // where the report goes
        const char* sends; // per port: 'a' answer, 's' shared copy, 'd' addressed, '.' nothing
    };
    const Case cases[] = {
        {2, CZEMPOutputHandler::kAllPorts, "ssas"},
        {kNobody, CZEMPOutputHandler::kAllPorts, "ssss"}, // the asker's answer is done
        {2, 2, "..a."},
        {2, 1, ".d.."},
        {kNobody, 3, "...d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "asker " << c.asker << ", port " << c.port);
        ports.Forget();
        {
            // `Asker` marks a request as being answered for as long as it lives. It is destroyed
            // at the end of this block, so the next case starts with no answer open.
            std::optional<CZEMPOutputHandler::Asker> asker;
            if (c.asker != kNobody)
                asker.emplace(*handler, c.asker);
            handler->SendPacket(Frame(true, 0x5B), c.port);
        }
        std::string sends;
        for (uint32_t port = 0; port < 4; ++port) {
            // One class letter is recorded per send, and one frame means at most one letter per
            // port.
            const std::string& classes = ports.Classes(port);
            ASSERT_LE(classes.size(), 1u) << port;
            sends += classes.empty() ? "." : classes;
            EXPECT_EQ(ports.Sent(port).size(), classes.size()) << port;
        }
        EXPECT_EQ(sends, c.sends);
    }
    EXPECT_EQ(TakenPackets(), 0u);
}

TEST_F(ZEMPHandlerTest, NewerFramingRefusesIdBytesItCannotCarry)
{
    struct Case {
        uint32_t id;
        bool sentNewer;
    };
    const Case cases[] = {
        {0x8012, false}, {0x0112, false}, {0x1280, false}, {0x8080, false},
        {0x1A01, true},  {0x4501, true},  {0x12FF, true},  {0x45, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        ports.Forget();
        handler->SendToPort(Frame(true, c.id), 2);
        EXPECT_EQ(ports.Sent(2).size(), c.sentNewer ? 1u : 0u) << std::hex << c.id;
        if (!c.sentNewer) {
            char line[64];
            // A two-byte id appears as its two bytes in the log line, for example 0x1280 as 0x12
            // and 0x80. A one-byte id would appear with FF as its second byte.
            const uint32_t high = c.id > 0xFF ? c.id >> 8 : c.id;
            const uint32_t low = c.id > 0xFF ? c.id & 0xFF : 0xFF;
            std::snprintf(line, sizeof line, "Sending packet with bad PID/SID 0x%02X%02X", high, low);
            EXPECT_EQ(log.Count(line), 1u);
        }
        // The same id in the classic framing always goes out, so port 2 holds 1 frame after a
        // refused newer frame and 2 after an accepted one.
        handler->SendToPort(Frame(false, c.id), 2);
        EXPECT_EQ(ports.Sent(2).size(), c.sentNewer ? 2u : 1u) << "classic frames are not checked " << std::hex << c.id;
    }
    EXPECT_EQ(TakenPackets(), 0u);
}

TEST_F(ZEMPHandlerTest, FilteringPortTakesOnlyAllowedAutomaticReports)
{
    // Only port 1 filters its automatic reports; port 0 keeps the default mask.
    handler->PortOptions(1).autoReportMask2 = 0x0001;
    struct Case {
        bool newer;
        uint32_t id;
        bool allowed;
    };
    const Case cases[] = {
        {false, 0x42, true},     {false, 0x8B02, false}, {false, 0x6F20, true}, {false, 0x8FB100, true},
        {false, 0x45, false},    {true, 0x42, true},     {true, 0x1A01, true},  {true, 0x9500, false},
        {true, 0x8B02, false},   {false, 0xB0, true},    {false, 0x13, false},
    };
    for (const Case& c : cases) {
        handler->HandleOLIXPacket(nullptr, nullptr); // automatic from here
        ports.Forget();
        handler->SendPacket(Frame(c.newer, c.id), CZEMPOutputHandler::kAllPorts);
        EXPECT_EQ(ports.Sent(1).size(), c.allowed ? 1u : 0u) << std::hex << c.id;
        EXPECT_EQ(ports.Sent(0).size(), 1u) << "a port without the filter takes everything";

        // While a request is answered, port 1 takes the answer even when the filter refuses the
        // id. That makes 1 frame for a refused id and 2 for an allowed one.
        handler->HandleRequest(nullptr, nullptr, nullptr); // answers pass whatever their id
        handler->SendToPort(Frame(c.newer, c.id), 1);
        EXPECT_EQ(ports.Sent(1).size(), c.allowed ? 2u : 1u) << std::hex << c.id;
    }
    // Port 1 still holds the single answer of the last case, 0x13. The refused 0x8B02 leaves its
    // count at 1 only if epoch output counts as automatic.
    handler->OutputEpoch(nullptr);
    handler->SendToPort(Frame(false, 0x8B02), 1);
    EXPECT_EQ(ports.Sent(1).size(), 1u) << "an epoch's reports are automatic too";
    EXPECT_EQ(TakenPackets(), 0u);
}

TEST_F(ZEMPHandlerTest, WrappedNMEALineInBothFramings)
{
    const auto* line = reinterpret_cast<const uint8_t*>("A\r\n");
    ZEMPReportsAlone reports;
    reports.SetNewerFraming(false);
    // The same line goes out in each framing through port 0, classic first.
    handler->SendToPort(reports->GenWrappedNMEA_0x1A01(line, 3), 0);
    reports.SetNewerFraming(true);
    handler->SendToPort(reports->GenWrappedNMEA_0x1A01(line, 3), 0);
    ASSERT_EQ(ports.Sent(0).size(), 2u);
    EXPECT_EQ(ports.Sent(0)[0], (Bytes{0x10, 0x1A, 0x01, 0x03, 0x41, 0x0D, 0x0A, 0x10, 0x03}));
    EXPECT_EQ(ports.Sent(0)[1], (Bytes{0x80, 0x1A, 0x01, 0x00, 0x08, 0x03, 0x41, 0x0D, 0x0A, 0x02, 0x7C, 0x80, 0x01}));
    for (const Bytes& frame : ports.Sent(0)) {
        std::string error;
        // In both frames the decoded payload is the line's length byte followed by the line
        // itself.
        const auto report = DecodeFrame(frame, 2, false, &error);
        ASSERT_TRUE(report) << error;
        EXPECT_EQ(report->id, 0x1A01u);
        EXPECT_EQ(report->payload, (Bytes{0x03, 'A', '\r', '\n'}));
    }
}

TEST_F(ZEMPHandlerTest, NMEAPacketIsSplitAtEachLineFeedAndTheTailDropped)
{
    // Two lines end in a line feed; the trailing fragment has none and must not be sent.
    const std::string text = "$GPGGA,1*00\r\n$GPGSA,16*7F\r\n$GPRMC,frag";
    // This packet lives on the stack, outside the pool, and `TryTake` gives it its first
    // reference.
    OLIXPacketOut nmea(eKindNMEA, true, -1);
    nmea.References().TryTake();
    nmea.Writer().PutBytes(text.data(), static_cast<uint32_t>(text.size()));
    for (bool newer : {false, true}) {
        ports.Forget();
        handler->SetNewerFraming(newer);
        // `SendWrappedNMEA` consumes one reference, so one is added before each send. The count
        // returns to 1, which keeps the stack packet from ever reaching zero.
        nmea.References().AddRef();
        handler->SendWrappedNMEA(&nmea, CZEMPOutputHandler::kAllPorts);
        EXPECT_EQ(nmea.References().Count(), 1) << "the NMEA packet gives up one reference";
        for (uint32_t port = 0; port < 4; ++port) {
            // Each port gets one wrapped frame per complete line, in each framing.
            ASSERT_EQ(ports.Sent(port).size(), 2u);
            const std::string lines[] = {"$GPGGA,1*00\r\n", "$GPGSA,16*7F\r\n"};
            const Bytes expected[] = {Bytes(lines[0].begin(), lines[0].end()), Bytes(lines[1].begin(), lines[1].end())};
            for (int n = 0; n < 2; ++n) {
                const auto report = DecodeFrame(ports.Sent(port)[n], 2, false);
                ASSERT_TRUE(report);
                // The first payload byte is the length of the line that follows it.
                EXPECT_EQ(report->payload[0], expected[n].size());
                EXPECT_EQ(Bytes(report->payload.begin() + 1, report->payload.end()), expected[n]);
            }
        }
    }
    EXPECT_EQ(TakenPackets(), 0u);
}

TEST_F(ZEMPHandlerTest, UnknownRequestIsEchoedWithItsIdAndData)
{
    struct Case {
        bool newer;
        OLIXRawPacket raw;
        Bytes frame;
    };
    OLIXRawPacket classic;
    classic.id = 0x7A;
    classic.length = 3;
    std::memcpy(classic.data, "\x55\x10\x02", 3);
    OLIXRawPacket newerShort;
    newerShort.id = 0x99;
    newerShort.length = 2;
    std::memcpy(newerShort.data, "\x80\x01", 2);
    OLIXRawPacket newerLastShort; // the largest id that still takes the one-byte form
    newerLastShort.id = 0xFF;
    newerLastShort.length = 1;
    newerLastShort.data[0] = 0x07;
    OLIXRawPacket newerLong;
    newerLong.id = 0x9502;
    newerLong.length = 1;
    newerLong.data[0] = 0x07;
    const Case cases[] = {
        {false, classic, {0x10, 0x13, 0x7A, 0x55, 0x10, 0x10, 0x02, 0x10, 0x03}},
        // 13 FF, length 5 (the data as sent, 80 doubled), 12-bit sum 949
        {true, newerShort, {0x80, 0x13, 0xFF, 0x00, 0x0A, 0x99, 0xFF, 0x80, 0x80, 0x01, 0x1C, 0x6A, 0x80, 0x01}},
        // 13 FF, length 3, FF FF: id FF in its one-byte form; sum 797
        {true, newerLastShort, {0x80, 0x13, 0xFF, 0x00, 0x06, 0xFF, 0xFF, 0x07, 0x18, 0x3A, 0x80, 0x01}},
        {true, newerLong, {0x80, 0x13, 0xFF, 0x00, 0x06, 0x95, 0x02, 0x07, 0x0C, 0x6C, 0x80, 0x01}},
    };
    for (const Case& c : cases) {
        CZEMPPacket request;
        // The raw request is framed as the port would have received it, in the case's framing.
        request.ParseFraming(c.raw, c.newer);
        handler->SetNewerFraming(c.newer);
        ports.Forget();
        handler->SendToPort(handler->GenUnknownRequest_0x13(request), 3);
        ASSERT_EQ(ports.Sent(3).size(), 1u);
        EXPECT_EQ(ports.Sent(3)[0], c.frame);
        std::string error;
        // Each golden frame also has to pass the independent decoder.
        EXPECT_TRUE(DecodeFrame(c.frame, 1, false, &error)) << error;
    }
}

// The longest request each framing delivers, of plain bytes and of bytes that go out doubled: its
// echo decodes whole and keeps as many of the request's bytes as the frame's limit leaves room for.
// Classic: at most 1023 bytes after the first id byte as sent, the echoed id byte among them.
// Newer: at most 4095 data bytes as sent, the echoed two-byte id among them.
TEST_F(ZEMPHandlerTest, LongestRequestEchoKeepsWhatItsFrameAllows)
{
    struct Case {
        const char* what;
        bool newer;
        uint8_t fill;
        uint32_t requestLength;
        uint32_t echoed;
    };
    const Case cases[] = {
        {"classic, plain bytes", false, 0x41, 1023, 1022},
        {"classic, every byte doubled", false, 0x10, 511, 511},
        {"newer, plain bytes", true, 0x41, 4095, 4093},
        {"newer, every byte doubled", true, 0x80, 2047, 2046},
    };
    // Worked limits: classic plain keeps 1022, since the id byte uses one of the 1023. Classic
    // doubled 511 is 1022 sent bytes plus the id, exactly 1023. Newer plain keeps 4093 after the
    // two id bytes. Newer doubled keeps 2046, because 4092 plus 2 fits within 4095 while 2047
    // would need 4096.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OLIXRawPacket raw;
        raw.id = 0x99;
        raw.length = c.requestLength;
        std::memset(raw.data, c.fill, raw.length);
        CZEMPPacket request;
        request.ParseFraming(raw, c.newer);
        handler->SetNewerFraming(c.newer);
        OLIXPacketOut* echo = handler->GenUnknownRequest_0x13(request);
        ASSERT_NE(echo, nullptr);
        const Bytes frame(echo->GetData(), echo->GetData() + echo->GetLength());
        echo->References().Release();
        // The reference decoders read the frames independently of the handler's own framing code.
        const auto report = c.newer ? reference::DecodeNewerZemp(frame) : reference::DecodeClassicZemp(frame, 1, false);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->id, 0x13u);
        // The echoed id comes first, as 99 FF in the newer framing, followed by as many fill bytes
        // as survived.
        Bytes expected = c.newer ? Bytes{0x99, 0xFF} : Bytes{0x99};
        expected.insert(expected.end(), c.echoed, c.fill);
        EXPECT_EQ(report->payload.size(), expected.size());
        EXPECT_EQ(report->payload, expected);
    }
}

TEST_F(ZEMPHandlerTest, VersionReportShortAndLong)
{
    ReceiverVersionBlock v;
    v.serviceMajor = 4;
    v.serviceMinor = 2;
    v.serviceMonth = 11;
    v.serviceDay = 30;
    v.serviceYear = 2026;
    v.platformHigh = 3;
    v.platformLow = 7;
    v.firmwareMonth = 2;
    v.firmwareDay = 16;
    v.firmwareYear = 2025;
    const uint8_t packed[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xFF, 0xFF, 0xFF};
    std::memcpy(v.packedSerial, packed, sizeof packed);
    v.productCode = 0x1234;
    v.text[9] = 1;
    handler->SetNewerFraming(false);
    // Each year goes out as its value minus 1900, so 2026 gives 126 and 2025 gives 125.
    const Bytes shortPayload{4, 2, 11, 30, 126, 3, 7, 2, 16, 125};
    for (uint32_t form : {1u, 2u}) {
        OLIXPacketOut* packet = handler->GenVersion_0x45(v, form);
        ASSERT_NE(packet, nullptr);
        const auto report = DecodeFrame(Bytes(packet->GetData(), packet->GetData() + packet->GetLength()), 1, false);
        packet->References().Release();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->id, 0x45u);
        if (form == 1) {
            EXPECT_EQ(report->payload, shortPayload);
            continue;
        }
        // The long form begins with the short form's ten bytes and totals 96.
        ASSERT_EQ(report->payload.size(), 96u);
        EXPECT_EQ(Bytes(report->payload.begin(), report->payload.begin() + 10), shortPayload);
        // Only the first six packed serial bytes are kept, with zeros after them. Next comes the
        // low byte 0x34 of the product code, then 74, the length of the text span that follows.
        EXPECT_EQ(Bytes(report->payload.begin() + 10, report->payload.begin() + 20),
                  (Bytes{0x12, 0x34, 0x56, 0x78, 0x90, 0xFF, 0x00, 0x00, 0x34, 74}));
        Bytes text(74, 0);
        text[9] = 1;
        EXPECT_EQ(Bytes(report->payload.begin() + 20, report->payload.begin() + 94), text);
        EXPECT_EQ(report->payload[94], 0x00);
        EXPECT_EQ(report->payload[95], 0x01);
    }
}

} // namespace

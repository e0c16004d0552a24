// Clients on the board channels of the service in its own process. A client that floods its ZEMP port
// with requests or hostile bytes, or its corrections port with random bytes or RTCM frames, costs the
// module no packet and the NMEA port no epoch, while a batch of requests is answered whole; the largest
// frame and every sentence reach a client whole, also one that reads slowly; a client keeps its
// descriptor across a receiver reset and hears the receiver again; a client that opens a channel late
// hears the current epoch first, never a backlog.
#include "GgaSentence.h"
#include "PtyLineReader.h"
#include "../../GNSS/Platform/tests/ChildProcess.h"
#include "RunningServiceFixture.h"
#include "support/RtcmFrame.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace e2etest;
using namespace std::chrono;
using BoardChannels = RunningServiceFixture;
using olixtest::RtcmFrame;

// The GGA sentences with a fix that a reader of an NMEA channel hears, read in a thread of its own
// from the moment it is made.
class GgaWatch {
public:
    explicit GgaWatch(const std::filesystem::path& port) : m_port(port), m_thread([this] { Run(); }) {}
    ~GgaWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    bool IsOpen() const { return m_port.IsOpen(); }
    std::vector<double> Times() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_times;
    }
    // Waits (generous deadline) until `count` fixes have come in all.
    bool WaitForCount(size_t count) const
    {
        return olixtest::WaitFor([&] { return Times().size() >= count; }, seconds(90));
    }

private:
    void Run()
    {
        while (!m_stop) {
            const auto line = m_port.NextLine(steady_clock::now() + milliseconds(200));
            if (!line)
                continue;
            if (const auto fix = fixes::ParseGga(*line); fix && fix->quality != 0) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_times.push_back(fix->utcSecondsOfDay);
            }
        }
    }

    fixes::PtyLineReader m_port;
    mutable std::mutex m_lock;
    std::vector<double> m_times;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The fixes of whole seconds from `from` on, each one second after the one before: no epoch missing.
testing::AssertionResult EveryEpoch(const std::vector<double>& times, size_t from)
{
    for (size_t i = from + 1; i < times.size(); ++i)
        if (std::abs(times[i] - times[i - 1] - 1.0) > 1e-6)
            return testing::AssertionFailure() << "after " << times[i - 1] << " came " << times[i];
    return testing::AssertionSuccess();
}

struct Flood {
    const char* name;
    const char* channel;
    std::string bytes; // written again and again
    bool damaged;      // holds frames the ZEMP port refuses
};

// Correction bytes as a base station sends them: a station position (1005) and a run of longer
// observation messages (1077) with arbitrary contents.
std::string RtcmStream()
{
    std::mt19937 random(1077);
    std::string stream;
    std::string station(19, '\0');
    station[0] = static_cast<char>(1005 >> 4), station[1] = static_cast<char>((1005 & 0x0F) << 4);
    stream += RtcmFrame(station);
    for (const size_t length : {180u, 420u, 96u, 600u}) {
        std::string observations(length, '\0');
        for (char& c : observations)
            c = static_cast<char>(random());
        observations[0] = static_cast<char>(1077 >> 4), observations[1] = static_cast<char>((1077 & 0x0F) << 4);
        stream += RtcmFrame(observations);
    }
    return stream;
}

std::string RandomBytes(size_t count)
{
    std::mt19937 random(4);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

std::vector<Flood> Floods()
{
    const std::string request = ZEMPRequest(0x3B, {0, 0}); // satellite status
    std::string badSum = request;
    badSum[5] = 0x05; // a payload byte: the sum no longer matches
    const std::string oversized = "\x80" + std::string(9000, 'A') + "\x80\x01";
    const std::string loneMark = "\x80";
    const std::string truncated = request.substr(0, 5);
    return {
        {"SatelliteStatusRequests", "COM3", request, false},
        {"HostileBytes", "COM3", badSum + oversized + loneMark + truncated + request, true},
        {"RandomCorrections", "COM4", RandomBytes(4096), false},
        {"RtcmCorrections", "COM4", RtcmStream(), false},
    };
}

class ClientFlood : public RunningServiceFixture, public testing::WithParamInterface<Flood> {};

// While the module plays 15 of its 1 Hz epochs, a client writes as fast as its terminal takes the
// bytes, and reads nothing: once its unread answers fill what the service holds for it, its writes
// wait.
TEST_P(ClientFlood, CostsTheModuleNoPacketAndTheNmeaPortNoEpoch)
{
    constexpr size_t kEpochs = 15;
    ASSERT_TRUE(Start());
    GgaWatch nmea(Service().ClientPort("COM2"));
    ASSERT_TRUE(nmea.IsOpen());
    ASSERT_TRUE(nmea.WaitForCount(2));
    const size_t before = nmea.Times().size() - 1;
    {
        porttest::PtyClient flooder(Service().ClientPort(GetParam().channel));
        ASSERT_TRUE(flooder.IsOpen());
        std::string burst;
        while (burst.size() < 16384)
            burst += GetParam().bytes;
        // The flood lasts until the NMEA port has given the epochs, however long they take to come,
        // or until the flooder's write waits (it then writes nothing more).
        const auto deadline = steady_clock::now() + seconds(120);
        while (nmea.Times().size() < before + 1 + kEpochs && steady_clock::now() < deadline &&
               flooder.Write(burst, 1000)) {
        }
        ASSERT_TRUE(nmea.WaitForCount(before + 1 + kEpochs));
    }
    ASSERT_TRUE(nmea.WaitForCount(nmea.Times().size() + 1));
    const std::vector<double> times = nmea.Times();
    ASSERT_GE(times.size() - before, kEpochs) << "the NMEA port went quiet under the flood";
    EXPECT_TRUE(EveryEpoch(times, before));
    EXPECT_EQ(Service().CountInLog("CPacketManager::AddPacket() - Queue full!"), 0u) << Service().Log();
    EXPECT_EQ(Service().CountInLog("Error retrieving free OLIX packet"), 0u);
    EXPECT_EQ(Service().CountInLog("Error retrieving free OLIXPacketOut!"), 0u);
    EXPECT_EQ(Service().CountInLog("Send packet retry failed"), 0u);
    // Damaged frames come to a line a burst, never a line a frame.
    const std::string refused = "CInterfaceManager: port 0 refused ";
    if (GetParam().damaged) {
        ASSERT_TRUE(Service().WaitForLog(refused)) << Service().Log();
    }
    EXPECT_LT(Service().CountInLog(refused), 5u);

    // A well-formed request after it all is answered.
    ZEMPClient& zemp = OpenZemp();
    const auto rate = zemp.Ask(ZEMPRequest(0x7C00, {}), 0x7D00);
    EXPECT_TRUE(rate) << Service().Log();
    EXPECT_TRUE(Service().Quit());
}

INSTANTIATE_TEST_SUITE_P(Floods, ClientFlood, testing::ValuesIn(Floods()),
                         [](const testing::TestParamInfo<Flood>& info) { return info.param.name; });

// A client's batch of requests in one write, more than its port lets wait at once: every request is
// answered, nothing is dropped.
TEST_F(BoardChannels, ABatchOfRequestsInOneWriteIsAnsweredWhole)
{
    ASSERT_TRUE(Start());
    ZEMPClient& zemp = OpenZemp();
    // Once this is answered the receiver runs: a request is handled as it comes.
    ASSERT_TRUE(zemp.Ask(ZEMPRequest(0x7C00, {}), 0x7D00));
    constexpr size_t kBatch = 40;
    std::string batch;
    for (size_t i = 0; i < kBatch; ++i)
        batch += ZEMPRequest(0x75, {}); // the dynamics choice, asked
    ASSERT_TRUE(zemp.Send(batch));
    size_t answers = 0;
    const auto deadline = steady_clock::now() + seconds(60);
    while (answers < kBatch && steady_clock::now() < deadline)
        for (const zempcheck::Bytes& frame : zemp.Frames(milliseconds(500)))
            answers += zempcheck::DecodeReport(frame, 0x76) ? 1 : 0;
    EXPECT_EQ(answers, kBatch) << Service().Log();
    for (const zempcheck::Bytes& frame : zemp.Frames(seconds(2)))
        EXPECT_FALSE(zempcheck::DecodeReport(frame, 0x76)) << "one answer a request";
    EXPECT_EQ(Service().CountInLog("requests waiting, "), 0u) << Service().Log();
    EXPECT_TRUE(Service().Quit());
}

// The largest request a client may send is echoed as unknown in the largest frame: the echo reaches
// the client whole, in one frame whose length and sum check.
TEST_F(BoardChannels, TheEchoOfTheLargestRequestArrivesWhole)
{
    ASSERT_TRUE(Start());
    ZEMPClient& zemp = OpenZemp();
    ASSERT_TRUE(zemp.Ask(ZEMPRequest(0x7C00, {}), 0x7D00));
    std::vector<uint8_t> data(4089);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>('A' + i % 26); // never the frame mark, so sent as it is
    ASSERT_TRUE(zemp.Send(ZEMPRequest(0x99, data)));
    std::optional<zempcheck::DecodedReport> echo;
    const auto deadline = steady_clock::now() + seconds(30);
    while (!echo && steady_clock::now() < deadline)
        for (const zempcheck::Bytes& frame : zemp.Frames(milliseconds(500)))
            if (frame.size() > 4000 && !echo) {
                std::string error;
                echo = zempcheck::DecodeReport(frame, 0x13, &error);
                ASSERT_TRUE(echo) << error << " in a frame of " << frame.size() << " bytes";
            }
    ASSERT_TRUE(echo) << Service().Log();
    // The request's id (the newer framing's two bytes) and every data byte, as sent.
    const std::vector<uint8_t> expected = [&] {
        std::vector<uint8_t> bytes{0x99, 0xFF};
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    }();
    EXPECT_TRUE(echo->payload == expected) << echo->payload.size() << " bytes echoed";
    EXPECT_TRUE(Service().Quit());
}

// A logger that reads the NMEA channel at 500 B/s, more slowly than the service writes it, for about
// 20 s: it misses the sentences that grew old, yet every line it gets is whole, its checksum right.
TEST_F(BoardChannels, ASlowReaderGetsOnlyWholeSentences)
{
    ASSERT_TRUE(Start());
    constexpr int kSentences = 140; // about 10 KB
    olixtest::ChildProcess reader(
        {"/usr/bin/python3", READ_NMEA, Service().ClientPort("COM2").string(), std::to_string(kSentences), "500"});
    int bad = 0;
    for (int i = 0; i < kSentences; ++i) {
        const std::string line = reader.ReadLine();
        ASSERT_FALSE(line.empty()) << "the reader ended after " << i << " sentences";
        if (line.rfind("BAD ", 0) == 0) {
            ++bad;
            ADD_FAILURE() << line;
        }
    }
    EXPECT_EQ(bad, 0);
    EXPECT_TRUE(Service().Quit());
}

// As on a serial cable, the far end stays while the receiver restarts: the client's descriptor hears
// the receiver again once it runs, without opening the channel anew.
TEST_F(BoardChannels, AClientKeepsItsDescriptorAcrossAReceiverReset)
{
    ASSERT_TRUE(Start());
    GgaWatch nmea(Service().ClientPort("COM2"));
    ASSERT_TRUE(nmea.IsOpen());
    ASSERT_TRUE(nmea.WaitForCount(1));
    const size_t runs = Service().CountInLog("->eHostRun(Host)");
    porttest::PtyClient zemp(Service().ClientPort("COM3"));
    ASSERT_TRUE(zemp.Write(ZEMPRequest(0x25, {})));
    ASSERT_TRUE(Service().WaitForLog("ZEMP command 0x25 Soft Reset"));
    ASSERT_TRUE(Service().WaitForLog("->eHostRun(Host)", runs + 1)) << Service().Log();
    const size_t heard = nmea.Times().size();
    EXPECT_TRUE(nmea.WaitForCount(heard + 2)) << Service().Log();
    EXPECT_TRUE(Service().Quit());
}

// Nobody reads the NMEA port for eight epochs while another NMEA channel is read all along; the
// first fix a late reader hears is no older than the epoch the other channel heard last.
TEST_F(BoardChannels, AChannelOpenedLateHearsTheCurrentEpochFirst)
{
    ASSERT_TRUE(Start());
    GgaWatch reference(Service().ClientPort("GNP2"));
    ASSERT_TRUE(reference.IsOpen());
    ASSERT_TRUE(reference.WaitForCount(8));
    const double current = reference.Times().back();
    fixes::PtyLineReader late(Service().ClientPort("COM2"));
    ASSERT_TRUE(late.IsOpen());
    const auto deadline = steady_clock::now() + seconds(30);
    std::optional<fixes::GgaFix> first;
    while (!first) {
        const auto line = late.NextLine(deadline);
        ASSERT_TRUE(line) << "no GGA";
        first = fixes::ParseGga(*line);
    }
    EXPECT_GE(first->utcSecondsOfDay, current);
    EXPECT_TRUE(Service().Quit());
}

} // namespace

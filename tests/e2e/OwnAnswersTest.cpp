// Clients of the service in its own process on its ZEMP board channel "COM3" and on two serial lines
// at 115200 baud (pc/COM6 and pc/COM7 through devices.txt): reports that every port is sent because
// one client asked never crowd out another client's own answers.
#include "ServiceProcess.h"
#include "ZEMPClient.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace e2etest;
using namespace std::chrono;
namespace fs = std::filesystem;

class OwnAnswers : public testing::Test {
protected:
    void SetUp() override
    {
        ConfigureSerialClientLines(root.Path(), "e115K", "e115K");
        service = std::make_unique<ServiceProcess>(root.Path(), "", kMovingSky);
        ASSERT_TRUE(service->StartReceiver());
        ASSERT_TRUE(service->WaitForFix()) << service->Log();
    }
    void TearDown() override
    {
        if (service) {
            EXPECT_TRUE(service->Quit());
        }
    }

    // The three clients' ports: the board channel and the two serial lines.
    fs::path Port(int client) const
    {
        return client == 0 ? service->ClientPort("COM3") : root.Path() / "pc" / (client == 1 ? "COM6" : "COM7");
    }

    olixtest::TempDataRoot root;
    std::unique_ptr<ServiceProcess> service;
};

// A client on `port` once its port answers: a port takes requests only from when the running
// receiver has opened it.
std::unique_ptr<ZEMPClient> Connected(const fs::path& port)
{
    auto client = std::make_unique<ZEMPClient>(port);
    if (!client->IsOpen() || !client->Ask(ZEMPRequest(0x7C00, {}), 0x7D00))
        return nullptr;
    (void)client->Frames(seconds(1)); // the answers of requests the ask repeated
    return client;
}

// Whether a 0x7D00 answer came within `within`.
bool Answered(ZEMPClient& client, milliseconds within)
{
    const auto deadline = steady_clock::now() + within;
    while (steady_clock::now() < deadline)
        for (const zempcheck::Bytes& frame : client.Frames(milliseconds(200)))
            if (zempcheck::DecodeReport(frame, 0x7D00))
                return true;
    return false;
}

// While pc/COM6 sends satellite status requests (each answered by 32 reports for every port) as fast
// as its line takes them, the board channel and pc/COM7 ask for their output rate again and again,
// each waiting for its answer: every answer reaches its asker, behind at most the shared copies
// the port keeps room for, and the copies the ports dropped are logged.
TEST_F(OwnAnswers, AFloodOfReportsForEveryPortCostsNoOtherClientItsAnswers)
{
    constexpr int kSerialAsks = 8;
    const std::unique_ptr<ZEMPClient> board = Connected(Port(0)), serial = Connected(Port(2));
    ASSERT_TRUE(board && serial) << service->Log();

    std::atomic<bool> stop{false};
    std::thread flood([&] {
        porttest::PtyClient flooder(Port(1));
        std::string burst;
        while (burst.size() < 4096)
            burst += ZEMPRequest(0x3B, {0, 0});
        while (!stop)
            (void)flooder.Write(burst, 200);
    });
    // Each asks again once answered; the board channel, much the faster, for as long as the line.
    struct Asks {
        std::atomic<int> asked{0}, answered{0};
    } asks[2];
    auto ask = [&](ZEMPClient& client, Asks& count, const std::function<bool()>& more) {
        while (more()) {
            ++count.asked;
            if (!client.Send(ZEMPRequest(0x7C00, {})) || !Answered(client, seconds(30)))
                return;
            ++count.answered;
        }
    };
    std::thread boardAsker([&] { ask(*board, asks[0], [&] { return !stop; }); });
    ask(*serial, asks[1], [&] { return asks[1].asked < kSerialAsks; });
    stop = true;
    boardAsker.join();
    flood.join();

    EXPECT_EQ(asks[0].answered, asks[0].asked) << "on the board channel";
    EXPECT_EQ(asks[1].answered, kSerialAsks) << "on pc/COM7";
    EXPECT_TRUE(service->WaitForLog(" copies meant for every port")) << service->Log();
}

// For 20 s each client keeps 32 requests the receiver does not know in flight, sending a new one
// for each echo (0x13) of its own, then waits for the rest. The board channel's client, on a far
// faster line, sends many more, and every echo goes to every port: yet every port gets every echo
// of its own, however many copies of the others' its line also carries.
TEST_F(OwnAnswers, ClientsWithUnknownRequestsInFlightEachGetAllTheirEchoes)
{
    constexpr uint32_t kInFlight = 32;
    auto request = [](int client, uint32_t sequence) {
        return ZEMPRequest(0x99, {static_cast<uint8_t>('A' + client), static_cast<uint8_t>(sequence >> 16),
                                  static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence)});
    };
    std::vector<std::unique_ptr<ZEMPClient>> zemps;
    for (int client = 0; client < 3; ++client) {
        zemps.push_back(Connected(Port(client)));
        ASSERT_TRUE(zemps.back()) << Port(client) << service->Log();
    }
    std::vector<std::set<uint32_t>> echoed(3);
    uint32_t sent[3] = {0, 0, 0};
    const auto sendUntil = steady_clock::now() + seconds(20);
    auto run = [&](int client) {
        ZEMPClient& zemp = *zemps[client];
        auto lastEcho = steady_clock::now();
        while (steady_clock::now() - lastEcho < seconds(30)) {
            const bool sending = steady_clock::now() < sendUntil;
            while (sending && sent[client] - echoed[client].size() < kInFlight)
                ASSERT_TRUE(zemp.Send(request(client, sent[client]++)));
            if (!sending && echoed[client].size() == sent[client])
                return;
            for (const zempcheck::Bytes& frame : zemp.Frames(milliseconds(20))) {
                const auto echo = zempcheck::DecodeReport(frame, 0x13);
                const size_t size = echo ? echo->payload.size() : 0;
                if (size >= 4 && echo->payload[size - 4] == 'A' + client) {
                    const uint8_t* s = &echo->payload[size - 3];
                    echoed[client].insert(uint32_t{s[0]} << 16 | uint32_t{s[1]} << 8 | s[2]);
                    lastEcho = steady_clock::now();
                }
            }
        }
    };
    std::vector<std::thread> clients;
    for (int client = 0; client < 3; ++client)
        clients.emplace_back(run, client);
    for (std::thread& client : clients)
        client.join();
    for (int client = 0; client < 3; ++client) {
        EXPECT_GT(sent[client], kInFlight) << Port(client);
        EXPECT_EQ(echoed[client].size(), sent[client]) << "client on " << Port(client);
    }
}

// How many frames that `counts` accepts arrive before `quiet` passes without one.
size_t CountUntilQuiet(ZEMPClient& client, const std::function<bool(const zempcheck::Bytes&)>& counts,
                       milliseconds quiet)
{
    size_t counted = 0;
    for (auto last = steady_clock::now(); steady_clock::now() - last < quiet;)
        for (const zempcheck::Bytes& frame : client.Frames(milliseconds(100)))
            if (counts(frame)) {
                ++counted;
                last = steady_clock::now();
            }
    return counted;
}

bool IsSatelliteStatus(const zempcheck::Bytes& frame)
{
    return zempcheck::DecodeReport(frame, 0x5B).has_value();
}

// A client that writes satellite status requests at once, each answered by 32 reports, gets them all
// on the board channel and on a serial line, though neither port's output holds them at once, nor
// (120 requests) the answers it keeps for its client besides: the port takes its next request only
// while its output has room for the answers.
TEST_F(OwnAnswers, ABatchOfSatelliteStatusRequestsInOneWriteIsAnsweredWhole)
{
    std::vector<std::unique_ptr<ZEMPClient>> zemps;
    for (int client = 0; client < 2; ++client) {
        zemps.push_back(Connected(Port(client)));
        ASSERT_TRUE(zemps.back()) << Port(client) << service->Log();
    }
    for (const uint32_t requests : {30u, 120u}) {
        std::string batch;
        for (uint32_t i = 0; i < requests; ++i)
            batch += ZEMPRequest(0x3B, {0, 0});
        for (int client = 0; client < 2; ++client) {
            ZEMPClient& zemp = *zemps[client];
            (void)CountUntilQuiet(zemp, IsSatelliteStatus, seconds(2)); // the copies of the other's batch
            ASSERT_TRUE(zemp.Send(batch));
            EXPECT_EQ(CountUntilQuiet(zemp, IsSatelliteStatus, seconds(5)), 32 * requests) << Port(client);
        }
    }
    EXPECT_EQ(service->CountInLog(" answers to its own requests"), 0u) << service->Log();
}

// A client on a serial line that writes satellite status requests and then sets its own port to
// the settings it has, all at once, gets every report and the settings answer: the new settings
// re-attach the port's reader, which leaves the output queued for the client as it is.
TEST_F(OwnAnswers, ABatchEndingInASettingsRequestForItsOwnPortIsAnsweredWhole)
{
    const std::unique_ptr<ZEMPClient> zemp = Connected(Port(1));
    ASSERT_TRUE(zemp) << service->Log();
    const auto isSettingsAnswer = [](const zempcheck::Bytes& frame) {
        const auto answer = zempcheck::DecodeReport(frame, 0xBC);
        // Port 5 (pc/COM6) at 115200 8N1, ZEMP both ways.
        return answer && answer->payload.size() >= 9 && answer->payload[0] == 5 && answer->payload[1] == 11 &&
               answer->payload[7] == 2 && answer->payload[8] == 2;
    };
    for (const uint32_t requests : {30u, 120u}) {
        SCOPED_TRACE(requests);
        std::string batch;
        for (uint32_t i = 0; i < requests; ++i)
            batch += ZEMPRequest(0x3B, {0, 0});
        // Its own port (255) at 115200 8N1 without flow control, ZEMP both ways: as it is.
        batch += ZEMPRequest(0xBC, {255, 11, 11, 3, 0, 0, 0, 2, 2, 0});
        ASSERT_TRUE(zemp->Send(batch));
        size_t settingsAnswers = 0;
        const size_t reports = CountUntilQuiet(*zemp, [&](const zempcheck::Bytes& frame) {
            if (isSettingsAnswer(frame)) {
                ++settingsAnswers;
                return true;
            }
            return IsSatelliteStatus(frame);
        }, seconds(5));
        EXPECT_EQ(reports - settingsAnswers, 32 * requests);
        EXPECT_EQ(settingsAnswers, 1u);
    }
}

// A client on the board channel that reads its answers far more slowly than they come, at about
// 2 KB/s, paced by what it reads, gets every one of them, late: none grows too old to be delivered.
TEST_F(OwnAnswers, ASlowReaderOnTheBoardChannelGetsEveryAnswer)
{
    const std::unique_ptr<ZEMPClient> zemp = Connected(Port(0));
    ASSERT_TRUE(zemp) << service->Log();
    constexpr uint32_t kRequests = 10;
    std::string batch;
    for (uint32_t i = 0; i < kRequests; ++i)
        batch += ZEMPRequest(0x3B, {0, 0});
    ASSERT_TRUE(zemp->Send(batch));
    size_t reports = 0;
    for (auto last = steady_clock::now(); steady_clock::now() - last < seconds(10);) {
        size_t bytes = 0;
        for (const zempcheck::Bytes& frame : zemp->Frames(milliseconds(100), 100)) {
            bytes += frame.size();
            if (IsSatelliteStatus(frame)) {
                ++reports;
                last = steady_clock::now();
            }
        }
        std::this_thread::sleep_for(microseconds(500 * bytes)); // 2 KB/s
    }
    EXPECT_EQ(reports, 32 * kRequests);
}

// Thousands of numbered requests the receiver does not know, in one write: every echo (0x13)
// arrives, in the order asked. On the board channel the batch is three times what the driver
// buffers: the rest waits on the terminal, and the client's write with it.
TEST_F(OwnAnswers, ThousandsOfUnknownRequestsInOneWriteGetEveryEchoInOrder)
{
    struct Case {
        int client;
        uint32_t requests;
    };
    for (const Case c : {Case{0, 5000}, Case{1, 5000}}) {
        SCOPED_TRACE(Port(c.client).string());
        const std::unique_ptr<ZEMPClient> zemp = Connected(Port(c.client));
        ASSERT_TRUE(zemp) << service->Log();
        std::string batch;
        for (uint32_t i = 0; i < c.requests; ++i)
            batch += ZEMPRequest(0x99, {'N', static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)});
        std::thread writer([&] { EXPECT_TRUE(zemp->Send(batch, seconds(120))); });
        std::vector<uint32_t> echoed;
        (void)CountUntilQuiet(*zemp, [&](const zempcheck::Bytes& frame) {
            const auto echo = zempcheck::DecodeReport(frame, 0x13);
            const size_t size = echo ? echo->payload.size() : 0;
            if (size < 3 || echo->payload[size - 3] != 'N')
                return false;
            echoed.push_back(uint32_t{echo->payload[size - 2]} << 8 | echo->payload[size - 1]);
            return true;
        }, seconds(10));
        writer.join();
        ASSERT_EQ(echoed.size(), c.requests);
        for (uint32_t i = 0; i < c.requests; ++i)
            ASSERT_EQ(echoed[i], i) << "echo " << i;
    }
}

} // namespace

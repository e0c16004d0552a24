// Several threads build commands at once while the module answers them and the receiver control
// checks the answers: commands go out one at a time, each after the one before it was answered,
// in each caller's order, and a stop in the middle of it all ends the sender.
#include "SenderFixture.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace {

using namespace olixtest;

constexpr uint8_t kRequestAlmanac = 204;
constexpr uint8_t kForceTrack = 115;

class SenderConcurrency : public SenderFixture {
protected:
    void TearDown() override
    {
        m_running = false;
        for (std::thread& thread : m_threads)
            thread.join();
        SenderFixture::TearDown();
    }

    // Plays the receiver control: checks every packet that arrives, until the test ends.
    void RunReceiverControl()
    {
        m_threads.emplace_back([this] {
            while (m_running) {
                CPacket* packet = nullptr;
                if (comm->GetPacket(packet, 10)) {
                    (void)handler->CheckResponse(*packet);
                    packet->Release();
                }
            }
        });
    }

    // Plays the module: answers each almanac request as it goes out, after noting whether anything
    // else went out before it (nothing may, while the request waits for its answer).
    void RunModule()
    {
        m_threads.emplace_back([this] {
            size_t next = 0;
            while (m_running) {
                if (!WaitFor([&] { return !m_running || Frames().size() > next; }) || !m_running)
                    return;
                const Bytes frame = Frames()[next];
                if (frame[1] == kRequestAlmanac) {
                    if (Frames().size() != next + 1)
                        ++overtaken;
                    const uint8_t subId = frame[2] >> 1;
                    Answer(5, subId, ResponsePayload(5, subId));
                }
                ++next;
            }
        });
    }

    std::atomic<int> overtaken{0};

private:
    std::atomic<bool> m_running{true};
    std::vector<std::thread> m_threads;
};

TEST_F(SenderConcurrency, CommandsOfSeveralCallersGoOutOneAtATimeAndInEachCallersOrder)
{
    Start();
    RunReceiverControl();
    RunModule();
    constexpr int kCallers = 4;
    constexpr int kEach = 7; // 28 commands: the pool never runs dry
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller) {
        callers.emplace_back([this, caller] {
            for (int i = 0; i < kEach; ++i) {
                if (i % 2 == 0)
                    handler->RequestAlmanac(kModule, static_cast<uint8_t>(16 * caller + i), 0);
                else
                    handler->SendForceTrackCommand(kModule, static_cast<uint8_t>(caller), static_cast<uint8_t>(i), 0, 0);
            }
        });
    }
    for (std::thread& caller : callers)
        caller.join();

    ASSERT_TRUE(WaitSends(kCallers * kEach)) << LogText(log);
    ASSERT_TRUE(WaitFor([&] { return !handler->IsResponsePending(5); })) << "an answer was not counted off";
    EXPECT_EQ(overtaken, 0) << "a command went out while an earlier one waited for its answer";
    std::map<int, std::vector<int>> order; // caller -> its commands in the order sent
    for (const Bytes& frame : Frames()) {
        ASSERT_GE(frame.size(), 11u);
        if (frame[1] == kRequestAlmanac)
            order[frame[5] / 16].push_back(frame[5] % 16);
        else if (frame[1] == kForceTrack)
            order[frame[5]].push_back(frame[6]);
        else
            ADD_FAILURE() << "unexpected command " << int(frame[1]);
    }
    for (int caller = 0; caller < kCallers; ++caller)
        EXPECT_EQ(order[caller], (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << "caller " << caller;
    EXPECT_EQ(Frames().size(), size_t{kCallers * kEach}) << "no command is sent twice";
    EXPECT_FALSE(LoggedPart(log, "Error retrieving free OLIXPacketOut!"));
    EXPECT_FALSE(LoggedPart(log, "Queue Full"));
}

TEST_F(SenderConcurrency, AStopAmidCallersAndAnswersEndsTheSender)
{
    Start();
    RunReceiverControl();
    RunModule();
    std::atomic<bool> calling{true};
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 3; ++caller) {
        callers.emplace_back([&] {
            for (int i = 0; i < 200 && calling; ++i) {
                handler->RequestAlmanac(kModule, 1, 0);
                handler->SendStartupMode(kModule, 0);
            }
        });
    }
    ASSERT_TRUE(WaitSends(10));
    handler->RequestStop();
    EXPECT_TRUE(handler->Stop(false));
    calling = false;
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_FALSE(LoggedPart(log, "terminated"));
    EXPECT_FALSE(LoggedPart(log, "Timeout waiting"));
}

} // namespace

// The host base's thread: the clients' demand for its engine, the stop, wait time-outs, entered
// states, custom events and port data, each driven through the events other threads and processes set.
#include "ProbeHost.h"
#include "SectionView.h"

#include "Platform/Event.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using olixtest::ProbeHost;
using olixtest::ScriptedPort;
using olixtest::WaitFor;

namespace {

class SensorHostThreadTest : public ::testing::Test {
protected:
    // Sets `event` and waits until the host has taken it and stepped its state machine.
    void Deliver(const plat::Handle& event)
    {
        const size_t before = host.Steps().size();
        ASSERT_TRUE(plat::SetEvent(event));
        ASSERT_TRUE(WaitFor([&] { return host.Steps().size() > before; }));
    }
    bool LastEnabled() const { return host.Steps().back().enabled; }
    // What the clients' masks leave in the shared section: the count of clients wanting the engine.
    void SetSubscribers(int32_t count) { std::atomic_ref<int32_t>(section->sensorSubscribers).store(count); }
    // A client's mask change: the count moves, then the event wakes the host.
    void Subscribers(int32_t count, const plat::Handle& event)
    {
        SetSubscribers(count);
        Deliver(event);
    }
    void Subscribe() { Subscribers(1, host.EnableEvent()); }

    olixtest::TempDataRoot root;
    senslink::test::SectionView section;
    ScriptedPort port;
    ProbeHost host{&port};
};

// The host is enabled while the count says a client wants its engine, whatever events came before:
// one enable or disable event that no host took does not leave it wrong for good.
TEST_F(SensorHostThreadTest, TheHostFollowsTheSubscriberCountNotTheEvents)
{
    struct Change {
        int32_t count;
        char event; // 'E' enable, 'D' disable
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {"first client", {{1, 'E'}}, true},
        {"last client gone", {{1, 'E'}, {0, 'D'}}, false},
        {"one of two clients gone", {{1, 'E'}, {2, 'E'}, {1, 'D'}}, true},
        {"both of two clients gone", {{1, 'E'}, {2, 'E'}, {1, 'D'}, {0, 'D'}}, false},
        // Its enable went while no host ran: counting events would now be one below, for good.
        {"a client from before the start left, then another came", {{0, 'D'}, {1, 'E'}}, true},
        {"a disable event repeated, then a client", {{1, 'E'}, {0, 'D'}, {0, 'D'}, {1, 'E'}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSubscribers(0);
        ASSERT_TRUE(host.StartHost());
        for (const Change& change : c.changes)
            Subscribers(change.count, change.event == 'E' ? host.EnableEvent() : host.DisableEvent());
        EXPECT_EQ(LastEnabled(), c.enabled);
        ASSERT_TRUE(host.StopHost());
    }
}

TEST_F(SensorHostThreadTest, ClientProcessesReachTheHostThroughTheNamedEvents)
{
    ASSERT_TRUE(host.StartHost());
    plat::Handle enable = plat::OpenEvent("PROBE:Enable");
    ASSERT_TRUE(enable);
    Subscribers(1, enable);
    EXPECT_TRUE(LastEnabled());
    plat::Handle disable = plat::OpenEvent("PROBE:Disable");
    ASSERT_TRUE(disable);
    Subscribers(0, disable);
    EXPECT_FALSE(LastEnabled());
}

// A client that subscribed while no thread ran set an event nobody took; the start acts on it without
// waiting for another event.
TEST_F(SensorHostThreadTest, AClientSubscribedBeforeTheStartEnablesTheFirstStep)
{
    SetSubscribers(1);
    ASSERT_TRUE(host.StartHost());
    ASSERT_TRUE(WaitFor([&] { return !host.Steps().empty(); }));
    const auto first = host.Steps().front();
    EXPECT_EQ(first.state, 0);
    EXPECT_TRUE(first.entered);
    EXPECT_TRUE(first.enabled);
}

TEST_F(SensorHostThreadTest, TheStopEventEndsTheLoopWithoutAFurtherStep)
{
    ASSERT_TRUE(host.StartHost());
    Subscribe();
    const size_t steps = host.Steps().size();
    ASSERT_TRUE(plat::SetEvent(host.StopEvent()));
    EXPECT_TRUE(host.StopHost());
    EXPECT_EQ(host.Steps().size(), steps);
}

TEST_F(SensorHostThreadTest, WaitTimeOutsStepTheMachineAsTimedOutAndNotEntered)
{
    // State 0 moves to 1 with a short wait; state 1 stays where it is.
    host.Script(0, 1, 5);
    ASSERT_TRUE(host.StartHost());
    Subscribe();
    ASSERT_TRUE(WaitFor([&] { return host.Steps().size() >= 5; }));
    const auto steps = host.Steps();
    // The first pass counts as entered (previous state -1) and is woken by the enable event.
    EXPECT_EQ(steps[0].state, 0);
    EXPECT_TRUE(steps[0].entered);
    EXPECT_FALSE(steps[0].timedOut);
    // The state changed on the first pass, so the second is entered; it was woken by the time-out.
    EXPECT_EQ(steps[1].state, 1);
    EXPECT_TRUE(steps[1].entered);
    EXPECT_TRUE(steps[1].timedOut);
    for (size_t i = 2; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].state, 1);
        EXPECT_FALSE(steps[i].entered) << i;
        EXPECT_TRUE(steps[i].timedOut) << i;
    }
}

TEST_F(SensorHostThreadTest, ARestartBeginsAgainAtStateZero)
{
    host.Script(0, 3, plat::INFINITE);
    ASSERT_TRUE(host.StartHost());
    Subscribe();
    ASSERT_TRUE(host.StopHost());
    EXPECT_EQ(host.m_CurrentState, 3);

    // The client is still there: the restart's first step is enabled without a further event.
    const size_t before = host.Steps().size();
    ASSERT_TRUE(host.StartHost());
    ASSERT_TRUE(WaitFor([&] { return host.Steps().size() > before; }));
    const auto steps = host.Steps();
    EXPECT_EQ(steps[before].state, 0);
    EXPECT_TRUE(steps[before].entered);
    EXPECT_TRUE(steps[before].enabled);
}

// A stop of a host whose thread never ran (or that took the stop already) leaves no signal behind
// that would end the next start at once.
TEST_F(SensorHostThreadTest, AStopLeavesNothingForTheNextStart)
{
    ASSERT_TRUE(host.StopHost());
    ASSERT_TRUE(host.StartHost());
    Subscribe();
    ASSERT_TRUE(host.StopHost());
    SetSubscribers(0);
    ASSERT_TRUE(host.StartHost());
    Subscribe();
    EXPECT_TRUE(LastEnabled());
}

TEST_F(SensorHostThreadTest, CustomEventsAndPortDataAreHandledInTheHostThread)
{
    ASSERT_TRUE(host.AddCustomEvent(7, "PROBE:Seven"));
    ASSERT_TRUE(host.AddCustomEvent(9, "PROBE:Nine"));
    ASSERT_TRUE(host.StartHost());
    Deliver(plat::OpenEvent("PROBE:Nine"));
    Deliver(plat::OpenEvent("PROBE:Seven"));
    EXPECT_EQ(host.CustomEvents(), (std::vector<int32_t>{9, 7}));

    // While no serial port is open the host's own port-data event stands in slot 3; setting it
    // reads what waits on the device port.
    port.Receive({0x80, 0xD7, 0x00, 0x00, 0x00, 0x2E, 0x06, 0x80, 0x01});
    Deliver(host.PortDataEvent());
    ASSERT_EQ(host.Packets().size(), 1u);
    EXPECT_EQ(host.Packets()[0].id, 0xD7);
}

} // namespace

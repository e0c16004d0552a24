// The host base's thread: the enable count, the stop, wait time-outs, entered states, custom events
// and port data, each driven through the events other threads and processes set.
#include "ProbeHost.h"

#include "Platform/Event.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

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

    olixtest::TempDataRoot root;
    ScriptedPort port;
    ProbeHost host{&port};
};

TEST_F(SensorHostThreadTest, EnableAndDisableEventsAreCounted)
{
    struct Sequence {
        const char* events;
        bool enabled;
    };
    // Two disables after one enable leave the count at -1: one more enable does not enable.
    for (const Sequence& s : {Sequence{"EDE", true}, Sequence{"EDDE", false}, Sequence{"EE", true},
                              Sequence{"EED", true}, Sequence{"D", false}, Sequence{"DEE", true}}) {
        SCOPED_TRACE(s.events);
        ASSERT_TRUE(host.StartHost());
        for (const char* e = s.events; *e; ++e)
            Deliver(*e == 'E' ? host.EnableEvent() : host.DisableEvent());
        EXPECT_EQ(LastEnabled(), s.enabled);
        ASSERT_TRUE(host.StopHost());
    }
}

TEST_F(SensorHostThreadTest, ClientProcessesReachTheHostThroughTheNamedEvents)
{
    ASSERT_TRUE(host.StartHost());
    plat::Handle enable = plat::OpenEvent("PROBE:Enable");
    ASSERT_TRUE(enable);
    Deliver(enable);
    EXPECT_TRUE(LastEnabled());
    plat::Handle disable = plat::OpenEvent("PROBE:Disable");
    ASSERT_TRUE(disable);
    Deliver(disable);
    EXPECT_FALSE(LastEnabled());
}

TEST_F(SensorHostThreadTest, TheStopEventEndsTheLoopWithoutAFurtherStep)
{
    ASSERT_TRUE(host.StartHost());
    Deliver(host.EnableEvent());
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
    Deliver(host.EnableEvent());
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
    Deliver(host.EnableEvent());
    ASSERT_TRUE(host.StopHost());
    EXPECT_EQ(host.m_CurrentState, 3);

    ASSERT_TRUE(host.StartHost());
    Deliver(host.EnableEvent());
    const auto steps = host.Steps();
    EXPECT_EQ(steps.back().state, 0);
    EXPECT_TRUE(steps.back().entered);
    // The enable count starts afresh too.
    EXPECT_TRUE(steps.back().enabled);
}

// A stop of a host whose thread never ran (or that took the stop already) leaves no signal behind
// that would end the next start at once.
TEST_F(SensorHostThreadTest, AStopLeavesNothingForTheNextStart)
{
    ASSERT_TRUE(host.StopHost());
    ASSERT_TRUE(host.StartHost());
    Deliver(host.EnableEvent());
    ASSERT_TRUE(host.StopHost());
    ASSERT_TRUE(host.StartHost());
    Deliver(host.EnableEvent());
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

// ServerAddData to one subscribed client in another process (the senslink_peer helper), which takes
// and releases every event and answers the marked ones through a named event.
//   Throughput: batches of 40 events (one ring's worth, so none is dropped), the last one marked.
//   RoundTrip:  one marked event at a time: post, client wakes, takes, releases, answers, server wakes.
#include "ChildProcess.h"
#include "SenslinkLibrary.h"
#include "support/TempDataRoot.h"

#include "Platform/Event.h"
#include "Platform/Wait.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using senslink::test::SenslinkLibrary;

class Link {
public:
    static Link& Instance()
    {
        static Link link;
        return link;
    }

    bool Ready() const { return m_ready; }

    // Posts `count` events, the last one marked, and waits for the client's answer.
    bool Exchange(int count)
    {
        for (int i = 1; i <= count; ++i)
            m_lib.Post(SENSOR_ACCELEROMETER, ++m_ms, i == count ? 1.0f : 0.0f);
        return plat::WaitForSingleObject(m_ack, 60000) == plat::WAIT_OBJECT_0;
    }

private:
    Link()
    {
        if (!m_lib.Complete())
            return;
        m_lib.ServerInit();
        m_ack = plat::CreateEvent(false, false, "senslink-bench-ack");
        m_peer = std::make_unique<olixtest::ChildProcess>(
            std::vector<std::string>{SENSLINK_PEER, "init", "mask", "0x4", "ack", "senslink-bench-ack"});
        for (std::string line = m_peer->ReadLine(); !line.empty(); line = m_peer->ReadLine()) {
            if (line == "acking") {
                m_ready = true;
                break;
            }
        }
    }

    olixtest::TempDataRoot m_root;
    SenslinkLibrary m_lib;
    plat::Handle m_ack;
    std::unique_ptr<olixtest::ChildProcess> m_peer;
    int64_t m_ms = 0;
    bool m_ready = false;
};

void Exchange(benchmark::State& state, int batch)
{
    Link& link = Link::Instance();
    if (!link.Ready()) {
        state.SkipWithError("no client process");
        return;
    }
    for (auto _ : state) {
        if (!link.Exchange(batch)) {
            state.SkipWithError("the client did not answer");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void BM_SenslinkThroughput(benchmark::State& state)
{
    Exchange(state, 40);
}
BENCHMARK(BM_SenslinkThroughput)->UseRealTime();

void BM_SenslinkRoundTrip(benchmark::State& state)
{
    Exchange(state, 1);
}
BENCHMARK(BM_SenslinkRoundTrip)->UseRealTime();

} // namespace

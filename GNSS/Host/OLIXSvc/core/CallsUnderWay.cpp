#include "Host/OLIXSvc/core/CallsUnderWay.h"

#include <thread>

CCallsUnderWay::Call::Call(CCallsUnderWay& calls) : m_calls(calls)
{
    // Counted in the phase that is current after the count went up: a waiter that moves on later
    // waits for this call.
    for (;;) {
        const uint32_t phase = calls.m_phase.load();
        calls.m_count[phase & 1].fetch_add(1);
        if (calls.m_phase.load() == phase) {
            m_phase = phase & 1;
            return;
        }
        calls.m_count[phase & 1].fetch_sub(1);
    }
}

CCallsUnderWay::Call::~Call()
{
    m_calls.m_count[m_phase].fetch_sub(1);
}

void CCallsUnderWay::WaitForEarlierCalls()
{
    std::lock_guard<std::mutex> guard(m_waiters);
    const uint32_t earlier = m_phase.fetch_add(1) & 1;
    while (m_count[earlier].load() != 0)
        std::this_thread::yield();
}

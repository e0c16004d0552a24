#pragma once
// Counts the calls that may be using something shared (a log file, a listener, the log itself), so
// that whoever takes it away can wait until no call still holds it. The waiter waits only for the
// calls that began before it did: calls are counted in two phases, and a waiter moves new calls to
// the other phase before it waits for the old one to empty, so a steady stream of callers never
// holds it up.
//
// Use: a caller makes a Call, then reads the shared thing; the taker first unpublishes it (a caller
// that reads afterwards sees it gone), then calls WaitForEarlierCalls, then frees it.
#include <atomic>
#include <cstdint>
#include <mutex>

class CCallsUnderWay {
public:
    class Call {
    public:
        explicit Call(CCallsUnderWay& calls);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        CCallsUnderWay& m_calls;
        uint32_t m_phase;
    };

    // Returns once every call that began before this one has ended. Must not be called inside a Call.
    void WaitForEarlierCalls();

private:
    std::atomic<uint32_t> m_phase{0};
    std::atomic<int32_t> m_count[2] = {};
    std::mutex m_waiters; // one waiter at a time, so a phase is only reused once it has emptied
};

/*
 * Installs itself as the clock source when built and removes itself when destroyed, so a test's
 * clock lives for exactly one scope. Steady time starts at one second and host UTC at the
 * constructor's value. Fields are atomic so the code under test can read while the test advances
 * them.
 */
#pragma once
// A clock source that tests drive by hand: steady time and host UTC move only when told to.
#include "Platform/Clock.h"

#include <atomic>

namespace plat {

class ManualClock : public ClockSource {
public:
    explicit ManualClock(FileTime hostUtc = kFileTimeOf1970 + 1'600'000'000ull * 10'000'000ull) : m_utc(hostUtc)
    {
        SetClockSource(this);
    }
    ~ManualClock() override { SetClockSource(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    uint64_t SteadyNanoseconds() override { return m_steady; }
    FileTime HostUtc() override { return m_utc; }
    bool HasPerformanceCounter() override { return m_hasCounter; }

    void AdvanceMs(uint64_t ms)
    {
        // Steady time counts nanoseconds and FileTime counts 100 ns ticks: AdvanceMs(5) adds
        // 5,000,000 and 50,000. The two fields are updated one after the other, not together.
        m_steady += ms * 1'000'000;
        m_utc += ms * 10'000;
    }
    void AdvanceSteadyNs(uint64_t ns) { m_steady += ns; }
    void SetHostUtc(FileTime utc) { m_utc = utc; }
    void SetPerformanceCounter(bool present) { m_hasCounter = present; }

private:
    std::atomic<uint64_t> m_steady{1'000'000'000};
    std::atomic<FileTime> m_utc;
    std::atomic<bool> m_hasCounter{true};
};

} // namespace plat

#pragma once
// Interim stand-in for the time base, until the platform clock work is merged.
#include <chrono>
#include <cstdint>
#include <mutex>

class CTimeBase {
public:
    static CTimeBase* GetInstance();
    static void DeleteInstance();

    double GetElapsedSeconds() const;
    void SetWeekTime(double timeOfWeek, uint32_t week, double stamp);
    uint32_t GetWeek();
    double GetReportedTimeOfWeek();

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::mutex m_lock;
    double m_timeOfWeek = 0.0;
    uint32_t m_week = 0;
};

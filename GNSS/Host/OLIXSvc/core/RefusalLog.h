#pragma once
// The log of what clients sent and was refused: requests, and corrections over their share of the
// module line. A client repeating a refused request must not
// flood the log, whatever else its requests carry: refusals are counted per port, request id and
// reason (lines that differ only in their numbers, such as a length, give one reason), so that each
// count line names its own reason; the first of a burst is logged at once and the count of the others
// once the burst has ended (nothing refused for that reason for the interval "RequestBurstQuiet") or
// the log is flushed. Port readers and the receiver control may share one: it is locked.
#include "Host/OLIXSvc/core/RefusalBurst.h"
#include "Host/OLIXSvc/core/Reporter.h"

#include <array>
#include <cstdint>
#include <mutex>

class CRefusalLog {
public:
    CRefusalLog() = default;
    CRefusalLog(const CRefusalLog&) = delete;
    CRefusalLog& operator=(const CRefusalLog&) = delete;
    ~CRefusalLog() { Flush(); }

    // Refuses request `id` of `port` with the line `format` makes; it is logged when it opens a burst.
    void Refuse(uint32_t port, uint32_t id, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // Logs the counts of the bursts that have ended.
    void ReportEnded() { Report(true); }
    // Logs the counts of every burst, ended or not.
    void Flush() { Report(false); }

private:
    struct Burst {
        bool open = false;
        uint32_t port = 0;
        uint32_t id = 0;
        char line[ReportRecord::kTextCapacity] = {};
        CRefusalBurst refusals; // the logged one too
    };

    // Kinds (port, id and reason) counted apart; refusals past them share one burst of their own.
    static constexpr uint32_t kKinds = 16;

    static void Open(Burst& burst, uint32_t port, uint32_t id, const char* line);
    void Report(bool endedOnly);

    std::mutex m_lock;
    std::array<Burst, kKinds> m_bursts{};
    Burst m_others;
};

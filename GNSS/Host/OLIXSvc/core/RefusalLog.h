#pragma once
// The log of what clients ask and are refused. A client that repeats a refused request must not
// flood the log: a line is logged once, the same line again only counted, and the count logged
// (after the line) when another line comes or the log is flushed.
#include "Host/OLIXSvc/core/Reporter.h"

#include <cstdint>

class CRefusalLog {
public:
    CRefusalLog() = default;
    CRefusalLog(const CRefusalLog&) = delete;
    CRefusalLog& operator=(const CRefusalLog&) = delete;
    ~CRefusalLog() { Flush(); }

    void Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Logs how often the last line came again since it was logged, if it did.
    void Flush();

private:
    char m_last[ReportRecord::kTextCapacity] = {};
    uint32_t m_repeats = 0;
};

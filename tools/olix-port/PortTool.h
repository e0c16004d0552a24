#pragma once
// The parts of olix-port that do more than glue: its options, the settings line it prints, reading.
#include "Host/OLIXSvc/comms/Port.h"
#include "Host/OLIXSvc/comms/PortEntry.h"

#include <cstdint>
#include <string>

namespace olixport {

struct Options {
    uint32_t port = 0;
    bool boot = false;
    std::string write;
    uint32_t read = 0;
    uint32_t timeoutMs = 5000;
};

// Everything but --root (taken out before); false with the reason in `error`.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);
// "\r", "\n", "\t", "\\" and "\xHH" become their bytes.
std::string Unescape(const std::string& text);
// Two lines: the port's table value and the line settings an open gives it.
std::string Describe(uint32_t port, const PortEntry& settings);
// Reads until `count` bytes came, the port fails, or `timeoutMs` passed.
std::string ReadBytes(CPort& port, uint32_t count, uint32_t timeoutMs);

} // namespace olixport

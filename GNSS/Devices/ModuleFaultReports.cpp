/*
 * Builds the fixed byte sequences a faulting module puts on the line: FaultBytes picks one per
 * event, built from encoded packets or raw noise, and any other event yields nothing.
 */
#include "Devices/ModuleFaultReports.h"

#include "Devices/ModulePlatformPayloads.h"
#include "Devices/ModuleStatusPayloads.h"

namespace devices {

namespace {
void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& frame)
{
    // Frames go back to back in one sequence.
    out.insert(out.end(), frame.begin(), frame.end());
}

std::vector<uint8_t> FatalError()
{
    ErrorPayload error;
    error.number = 1;
    error.kind = 1;
    error.task = 4;
    error.code = 0xDEAD;
    error.data = "tracking loop watchdog expired";
    error.textFlag = 1;
    // The fields are fixed, so each fatal event sends the same packet.
    return EncodeModulePacket(error);
}

std::vector<uint8_t> DebugStrings()
{
    std::vector<uint8_t> out;
    Append(out, EncodeModulePacket(DebugStringPayload{0, 3, "search: 12 candidates\r\n"}));
    Append(out, EncodeModulePacket(DebugStringPayload{0, 7, "nav: ephemeris update\r\n"}));
    return out;
}

std::vector<uint8_t> Performance()
{
    PerformancePayload histogram;
    histogram.subId = 0;
    histogram.leading = 1e-6;
    histogram.bins = {0, 4, 17, 96, 310, 122, 38, 9, 2, 1};
    PerformancePayload timers;
    timers.subId = 1;
    timers.leading = 1e-6;
    timers.timers = {{1000, 210, 1930, 455.5, "TrackLoop"}, {1000, 1200, 8800, 2310.25, "NavSolve"}};
    // The histogram (sub-ID 0) comes first, then the timers (sub-ID 1), as one byte sequence.
    std::vector<uint8_t> out = EncodeModulePacket(histogram);
    Append(out, EncodeModulePacket(timers));
    return out;
}

// Noise as a line picks up: no frame start in it, so nothing of it can be taken for a frame.
std::vector<uint8_t> Garbage()
{
    std::vector<uint8_t> out(64);
    uint32_t state = 0x2545F491u;
    for (uint8_t& byte : out) {
        // The seed is fixed, so the same 64 bytes come every time; the top byte of each linear
        // congruential step is kept.
        state = state * 1664525u + 1013904223u;
        // Clearing the top bit keeps every byte below the frame start 0x80.
        byte = static_cast<uint8_t>(state >> 24) & 0x7F;
    }
    return out;
}
} // namespace

std::vector<uint8_t> FaultBytes(SkyEvent event)
{
    switch (event) {
    case SkyEvent::eFatal: return FatalError();
    case SkyEvent::eDebug: return DebugStrings();
    case SkyEvent::ePerformance: return Performance();
    case SkyEvent::eGarbage: return Garbage();
    default: return {};
    }
}

} // namespace devices

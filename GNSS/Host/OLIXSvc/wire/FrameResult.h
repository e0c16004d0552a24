#pragma once
// Outcome of the last frame end seen by a framing parser.
#include <cstdint>

enum FrameResult : uint32_t {
    eFrameNone = 0,
    eFrameGood = 1,
    eFrameTooShort = 3,
    eFrameBadChecksum = 4,
    eFrameBadLength = 5,
    eFrameBadDleCount = 6,
};

#pragma once
// Keeps a burst of identical error lines out of the log files: the first line is written, the
// identical ones (same level, same message) that follow within a second of it are only counted,
// and the count goes out as one line of its own ahead of the next error line that differs or comes
// after that second, or when the files are detached. A client that makes the service fail the same
// way a thousand times a second so costs two lines a second, not a thousand.
#include <cstdint>
#include <string>
#include <string_view>

class CRepeatedErrors {
public:
    static constexpr double kWindowSeconds = 1.0;

    struct Verdict {
        bool write;            // the line goes to the files
        uint32_t repeats;      // repeats of the line before to report first (0: none)
        uint32_t repeatsLevel; // the level they were logged at
        std::string repeated;  // their message
    };

    // `message` is the line without its seconds field; `seconds` the time base's.
    Verdict Admit(uint32_t level, std::string_view message, double seconds);
    // The repeats not reported yet (their count 0 when there are none); they and their line are
    // forgotten, so that the next line starts afresh.
    Verdict TakeRepeats();

private:
    std::string m_last;
    uint32_t m_level = 0;
    double m_windowStart = 0.0;
    uint32_t m_repeats = 0;
};

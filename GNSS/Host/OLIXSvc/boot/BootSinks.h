#pragma once
// What the boot code hands its owner: log lines, installation progress, and the stop request it
// looks at in every wait so that a stopping service is never held by a module that went quiet.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>

using BootLogSink = std::function<void(const std::string& text)>;
// Stage and percent of an installation step.
using BootProgressSink = std::function<void(uint32_t stage, uint32_t percent)>;

// Formats into 2048 bytes and hands the text to the sink (nothing when there is none).
void BootLog(const BootLogSink& sink, const char* format, ...) __attribute__((format(printf, 2, 3)));
void BootLogV(const BootLogSink& sink, const char* format, va_list args);

// A stop request owned by the caller; none means the wait never stops early.
class BootStop {
public:
    BootStop() = default;
    explicit BootStop(const std::atomic<bool>* flag) : m_requested([flag] { return flag->load(); }) {}
    explicit BootStop(std::function<bool()> requested) : m_requested(std::move(requested)) {}
    bool Requested() const { return m_requested && m_requested(); }
    // Sleeps `ms` in short steps; false when a stop was requested meanwhile.
    bool Sleep(uint32_t ms) const;

private:
    std::function<bool()> m_requested;
};

#pragma once
// Collects the log's finished lines (through the reporter's listener) for a test to inspect. Lines
// arrive in whichever thread logs them, so every access takes the lock.
#include "Host/OLIXSvc/core/Reporter.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class LogCapture {
public:
    struct Line {
        uint32_t level;
        std::string text;
    };

    LogCapture() { CReporter::GetInstance()->SetListener(&LogCapture::Take, this); }
    // Once the listener is removed no log call uses this object any more.
    ~LogCapture() { CReporter::GetInstance()->SetListener(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }
    // The messages without the elapsed-seconds field and the CR LF.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const Line& line : Lines())
            out.push_back(Message(line.text));
        return out;
    }
    // Lines whose message is exactly `message`.
    size_t Count(const std::string& message) const
    {
        size_t n = 0;
        for (const std::string& m : Messages())
            n += m == message;
        return n;
    }
    // Lines that contain `part`.
    size_t CountContaining(const std::string& part) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return CountContainingLocked(part);
    }
    bool Contains(const std::string& part) const { return CountContaining(part) > 0; }
    // Whether a line containing `part` arrives within a generous deadline.
    bool WaitFor(const std::string& part) const
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_arrived.wait_for(guard, std::chrono::seconds(30), [&] { return CountContainingLocked(part) > 0; });
    }
    static std::string Message(std::string text)
    {
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
            text.resize(text.size() - 2);
        if (text.size() >= 9 && text[4] == '.' && text[8] == ' ')
            text.erase(0, 9);
        return text;
    }

private:
    static void Take(void* context, uint32_t level, const char* text)
    {
        auto* self = static_cast<LogCapture*>(context);
        {
            std::lock_guard<std::mutex> guard(self->m_lock);
            self->m_lines.push_back({level, text});
        }
        self->m_arrived.notify_all();
    }
    size_t CountContainingLocked(const std::string& part) const
    {
        size_t n = 0;
        for (const Line& line : m_lines)
            n += line.text.find(part) != std::string::npos;
        return n;
    }

    mutable std::mutex m_lock;
    mutable std::condition_variable m_arrived;
    std::vector<Line> m_lines;
};

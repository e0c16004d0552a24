#pragma once
// Collects the log's finished lines (through the reporter's listener) for a test to inspect.
#include "Host/OLIXSvc/core/Reporter.h"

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
    ~LogCapture() { CReporter::GetInstance()->SetListener(nullptr, nullptr); }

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
    size_t Count(const std::string& message) const
    {
        size_t n = 0;
        for (const std::string& m : Messages())
            n += m == message;
        return n;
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
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_lines.push_back({level, text});
    }

    mutable std::mutex m_lock;
    std::vector<Line> m_lines;
};

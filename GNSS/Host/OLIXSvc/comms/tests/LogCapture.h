#pragma once
// Collects the service log's lines while it lives, so that a test can ask whether a line was logged.
#include "Host/OLIXSvc/core/Reporter.h"

#include <mutex>
#include <string>
#include <vector>

namespace olixtest {

class LogCapture {
public:
    LogCapture() { CReporter::GetInstance()->SetListener(&LogCapture::Receive, this); }
    ~LogCapture() { CReporter::GetInstance()->SetListener(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // How many lines so far contain `text`.
    int Count(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int count = 0;
        for (const std::string& line : m_lines)
            count += line.find(text) != std::string::npos;
        return count;
    }
    bool Contains(const std::string& text) { return Count(text) > 0; }
    // Every line so far, for a failure message.
    std::string Text()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::string text;
        for (const std::string& line : m_lines)
            text += line;
        return text;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.clear();
    }

private:
    static void Receive(void* context, uint32_t, const char* text)
    {
        auto* self = static_cast<LogCapture*>(context);
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_lines.emplace_back(text);
    }

    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

} // namespace olixtest

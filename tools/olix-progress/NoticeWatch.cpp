#include "NoticeWatch.h"

namespace {

constexpr uint32_t kBarColumns = 40;

std::string BarLine(const std::string& title, uint32_t percent)
{
    const uint32_t filled = percent * kBarColumns / 100;
    char number[8];
    std::snprintf(number, sizeof number, "%3u%%", static_cast<unsigned>(percent));
    return title + " [" + std::string(filled, '#') + std::string(kBarColumns - filled, '-') + "] " + number;
}

} // namespace

CNoticeWatch::CNoticeWatch(std::FILE* out, bool terminal) : m_out(out), m_terminal(terminal) {}

bool CNoticeWatch::Poll()
{
    const std::optional<FirmwareNoticeView> view = CFirmwareNotice::ReadShown();
    if (!view) {
        if (!m_seen)
            return false;
        // The last moves of a flash can come faster than we look; the picture keeps the last bar.
        if (const std::optional<uint32_t> percent = CFirmwareNotice::ReadBarPercent())
            Draw(*percent);
        EndLine();
        std::fputs("installation finished\n", m_out);
        std::fflush(m_out);
        return true;
    }
    m_seen = true;
    // A title or picture caught half rewritten keeps what was drawn before.
    if (!view->title.empty())
        m_title = view->title;
    if (view->percent)
        Draw(*view->percent);
    return false;
}

void CNoticeWatch::Draw(uint32_t percent)
{
    const std::string line = BarLine(m_title, percent);
    if (line == m_line)
        return;
    if (m_terminal) {
        // Blanks cover the rest of a longer bar drawn before.
        const size_t pad = m_line.size() > line.size() ? m_line.size() - line.size() : 0;
        std::fprintf(m_out, "\r%s%s", line.c_str(), std::string(pad, ' ').c_str());
    } else {
        std::fprintf(m_out, "%s\n", line.c_str());
    }
    std::fflush(m_out);
    m_line = line;
}

void CNoticeWatch::EndLine()
{
    if (m_terminal && !m_line.empty())
        std::fputc('\n', m_out);
    m_line.clear();
}

#pragma once
// Reads text lines from a serial device as a client program does (here the pseudo-terminal of a
// client port): opened by its path, read without blocking past a deadline.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace fixes {

class PtyLineReader {
public:
    // Waits up to `openWithin` for the path to appear and open.
    explicit PtyLineReader(const std::filesystem::path& path, std::chrono::milliseconds openWithin = std::chrono::seconds(30));
    ~PtyLineReader();
    PtyLineReader(const PtyLineReader&) = delete;
    PtyLineReader& operator=(const PtyLineReader&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The next whole line without its line end; nothing when none came before `deadline` or the
    // device went away.
    std::optional<std::string> NextLine(std::chrono::steady_clock::time_point deadline);

private:
    int m_fd = -1;
    std::string m_pending;
};

} // namespace fixes

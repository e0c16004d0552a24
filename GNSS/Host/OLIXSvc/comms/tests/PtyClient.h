#pragma once
// An outside program's end of a pseudo-terminal, as a test plays it: opens the slave by its path,
// writes bytes and reads what arrives.
#include <cstdint>
#include <filesystem>
#include <string>

namespace porttest {

class PtyClient {
public:
    explicit PtyClient(const std::filesystem::path& path);
    ~PtyClient();
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Writes all of `bytes`, waiting while the terminal is full, for at most `timeoutMs`.
    bool Write(const std::string& bytes, int timeoutMs = 10000);
    // Reads until `count` bytes came or `timeoutMs` passed.
    std::string Read(size_t count, int timeoutMs = 10000);

private:
    int m_fd;
};

} // namespace porttest

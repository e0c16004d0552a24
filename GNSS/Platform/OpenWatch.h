#pragma once
// Counts the programs that hold a file (a terminal's slave, say) open, from the opens and closes the
// kernel reports for it after the watch began; a process that shares one open (after a fork) counts
// once. Non-blocking: the descriptor turns readable when there is news to take.
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

class OpenWatch {
public:
    static std::unique_ptr<OpenWatch> Of(const std::string& path);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Takes the news; the opens since the watch began that are not closed yet.
    uint32_t Holders();
    // How many times the holders have fallen to none since the watch began.
    uint64_t Emptied() const { return m_emptied; }
    int Descriptor() const { return m_fd; }

private:
    explicit OpenWatch(int fd) : m_fd(fd) {}
    int m_fd;
    uint32_t m_holders = 0;
    uint64_t m_emptied = 0;
};

} // namespace plat

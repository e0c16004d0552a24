#pragma once
// Counts the programs that hold files (terminals' slaves, say) open, from the opens and closes the
// kernel reports for them after their watch began; a process that shares one open (after a fork)
// counts once. One kernel watch serves every file. Non-blocking: the descriptor turns readable when
// there is news to take. Any thread may ask.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

class OpenWatch {
public:
    static std::unique_ptr<OpenWatch> Create();
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Starts counting the holders of `path`; the file's number for the questions below, -1 when it
    // cannot be watched.
    int Watch(const std::string& path);
    // Takes the news, then answers for file `file`: the opens since its watch began that are not
    // closed yet, and how many times they have fallen to none.
    uint32_t Holders(int file);
    uint64_t Emptied(int file);
    int Descriptor() const { return m_fd; }

private:
    struct File {
        int descriptor;
        uint32_t holders = 0;
        uint64_t emptied = 0;
    };
    explicit OpenWatch(int fd) : m_fd(fd) {}
    void TakeNews(); // under m_lock

    int m_fd;
    std::mutex m_lock;
    std::vector<File> m_files;
};

} // namespace plat

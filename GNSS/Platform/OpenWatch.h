#pragma once
// Tells who holds files (terminals' slaves, say) open besides the caller's own descriptor of each.
// The kernel's open and close reports are only news: it merges a report into an identical one not
// yet read, so two opens or two closes that come together arrive as one, and none is counted.
// After news the holders are read afresh from every process's descriptors (/proc/<pid>/fd). One
// kernel watch serves every file. Non-blocking: the descriptor turns readable when there is news.
// Any thread may ask.
#include <chrono>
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

    // Starts watching `path`, which this process holds itself as `own` (-1 when it does not); the
    // file's number for the questions below, -1 when it cannot be watched.
    int Watch(const std::string& path, int own);

    struct Holding {
        uint32_t holders;  // the descriptors, in any process, that hold the file besides our own
        uint64_t emptied;  // how often it was found held by none after being held
    };
    // Takes the news, then answers for file `file`.
    Holding Holders(int file);
    // Whether an answer may change without news, so that it is worth asking again within a few
    // milliseconds: the kernel reports an open a moment before its opener holds the descriptor.
    bool Settling();
    int Descriptor() const { return m_fd; }

private:
    using Clock = std::chrono::steady_clock;
    // How long after an open the holders are read again, at most once a millisecond, until one is
    // seen.
    static constexpr std::chrono::milliseconds kOpenSettle{200};
    static constexpr std::chrono::milliseconds kSettleLook{1};

    struct File {
        int descriptor;
        std::string path;
        int own;
        Holding holding{0, 0};
        Clock::time_point settleUntil{};
    };
    explicit OpenWatch(int fd) : m_fd(fd) {}
    bool TakeNews();     // under m_lock; true when there was any
    void ReadHolders();  // under m_lock
    bool SettlingNow(Clock::time_point now) const;

    int m_fd;
    std::mutex m_lock;
    std::vector<File> m_files;
    Clock::time_point m_readAt{};
};

} // namespace plat

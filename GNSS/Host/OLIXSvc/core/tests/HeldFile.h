#pragma once
// Holding the file writer without any hook in the code: a FIFO as the file it writes, and a way to
// see that its thread sleeps opening it.
#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace logtest {

// A FIFO as a log file: the writer thread blocks opening it until the test reads, which holds the
// writer without any hook in the code. The reader collects everything written until the close.
class HeldFile {
public:
    HeldFile(const std::filesystem::path& root, const char* name) : m_path(root / name)
    {
        EXPECT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
    }
    ~HeldFile()
    {
        Release();
        // A writer of our own ends the reader, whether or not the file writer ever opened the file.
        int fd = -1;
        WaitFor([&] { return (fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; });
        ::close(fd);
        if (m_reader.joinable())
            m_reader.join();
    }
    void Release()
    {
        if (m_reader.joinable())
            return;
        m_reader = std::thread([this] {
            int fd = ::open(m_path.c_str(), O_RDONLY);
            char buffer[4096];
            ssize_t got;
            while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
                m_text.append(buffer, static_cast<size_t>(got));
            ::close(fd);
        });
    }
    // Everything written, once the writer has closed the file.
    const std::string& Text()
    {
        if (m_reader.joinable())
            m_reader.join();
        return m_text;
    }

private:
    std::filesystem::path m_path;
    std::thread m_reader;
    std::string m_text;
};

// True once some thread of this process sleeps in an open: the file writer waiting for the FIFO
// (an ordinary open never sleeps interruptibly).
inline bool AThreadWaitsInOpen()
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream syscall(task.path() / "syscall");
        long number = -1;
        if (!(syscall >> number) || (number != SYS_openat && number != SYS_openat2))
            continue;
        std::ifstream statFile(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        const size_t end = stat.rfind(')');
        if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S')
            return true;
    }
    return false;
}

} // namespace logtest

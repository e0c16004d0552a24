#pragma once
// A full disk, for real: while the object lives this process writes no file past `bytes`. A write
// across the limit goes in part and then fails with EFBIG, as on a disk that fills up mid-write, and
// the process is not ended for it (SIGXFSZ is ignored meanwhile). Only the soft limit is lowered, so
// Lift() can raise it again: the space that returns.
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace olixtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedSignal = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        Lift();
        ::signal(SIGXFSZ, m_savedSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool IsSet() const { return m_set; }
    void Lift() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
    sighandler_t m_savedSignal = SIG_DFL;
    bool m_set = false;
};

} // namespace olixtest

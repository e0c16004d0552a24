/*
 * Keeps one process-wide cached copy of the hive in step with the file across processes. Read and
 * Write take the in-process mutex, then a flock on the lock file, then Refresh, which rereads the
 * hive only when the generation word at the start of the lock file or the hive's inode, size or
 * modification time has moved. Write changes a copy and hands it to Save, which replaces the file
 * by rename and bumps the generation.
 */
#include "Platform/HiveStore.h"

#include "Platform/DataRoot.h"
#include "Platform/ErrorCodes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace plat {
namespace {

bool WriteAll(int fd, const std::string& text)
{
    // write may store less than asked, so the loop resumes where it stopped; EINTR is retried and
    // a return of 0 counts as failure.
    for (size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

uint64_t ReadGeneration(int fd)
{
    uint64_t generation = 0;
    // A short read, as from a lock file that was just created and is still empty, counts as
    // generation 0.
    return ::pread(fd, &generation, sizeof generation, 0) == sizeof generation ? generation : 0;
}

} // namespace

// flock() held for one call; released when the scope ends.
class HiveStore::FileLock {
public:
    FileLock(int fd, int operation) : m_fd(fd)
    {
        while (::flock(m_fd, operation) != 0) {
            if (errno != EINTR) {
                // Marking the lock as not held also keeps the destructor from unlocking a lock it
                // never got.
                m_fd = -1;
                return;
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_UN);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd;
};

HiveStore& HiveStore::Instance()
{
    static HiveStore store;
    return store;
}

fs::path HiveStore::HivePath() { return DataRoot() / "registry.reg"; }
fs::path HiveStore::LockPath() { return DataRoot() / "registry.lock"; }

// One descriptor per process and root: a child made by fork() must not share its parent's lock.
bool HiveStore::OpenLockFile()
{
    if (DataRoot().empty())
        return false;
    if (m_lockFd >= 0 && m_root == DataRoot() && m_lockPid == ::getpid())
        return true;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_root = DataRoot();
    m_lockPid = ::getpid();
    // A new root or a new process must not trust the hive cached for the old one.
    m_loaded = false;
    m_lockFd = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return m_lockFd >= 0;
}

HiveStore::Identity HiveStore::CurrentIdentity() const
{
    Identity id;
    id.generation = ReadGeneration(m_lockFd);
    struct stat st {};
    // When the hive file is missing, size stays -1 and Refresh parses an empty text.
    if (::stat(HivePath().c_str(), &st) == 0) {
        id.inode = st.st_ino;
        id.size = st.st_size;
        id.modified = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    }
    return id;
}

uint32_t HiveStore::Refresh()
{
    Identity id = CurrentIdentity();
    if (m_loaded && id == m_seen)
        return ERROR_SUCCESS;
    std::string text;
    if (id.size >= 0) {
        std::ifstream in(HivePath(), std::ios::binary);
        if (!in)
            return ERROR_CANTREAD;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    m_hive = ParseRegistryText(text);
    m_seen = id;
    m_loaded = true;
    return ERROR_SUCCESS;
}

uint32_t HiveStore::Save(const RegHive& hive)
{
    fs::path temp = HivePath();
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return ERROR_CANTWRITE;
    // The data is on disk before the rename, so a crash leaves either the whole old hive or the
    // whole new one under HivePath.
    bool ok = WriteAll(fd, FormatRegistryText(hive)) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        return ERROR_CANTWRITE;
    // The generation changes before the rename: a reader that sees the new generation with the old
    // file only reads it once more.
    uint64_t generation = ReadGeneration(m_lockFd);
    // 0 stands for no generation yet: a fresh lock file starts from a random value with bit 40
    // set, which is never 0; otherwise 5 becomes 6.
    generation = generation ? generation + 1 : std::random_device{}() | 1ull << 40;
    if (::pwrite(m_lockFd, &generation, sizeof generation, 0) != sizeof generation ||
        ::rename(temp.c_str(), HivePath().c_str()) != 0)
        return ERROR_CANTWRITE;
    // Syncing the directory makes the rename itself durable.
    int dir = ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    m_hive = hive;
    // Recording the new identity keeps this process from reading back its own write.
    m_seen = CurrentIdentity();
    return ERROR_SUCCESS;
}

uint32_t HiveStore::Read(const std::function<uint32_t(const RegHive&)>& read)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!OpenLockFile())
        return ERROR_CANTREAD;
    // The shared flock lets readers of every process run together while keeping writers out;
    // m_mutex already keeps this process's threads apart.
    FileLock lock(m_lockFd, LOCK_SH);
    if (!lock.Held())
        return ERROR_CANTREAD;
    uint32_t result = Refresh();
    return result == ERROR_SUCCESS ? read(m_hive) : result;
}

uint32_t HiveStore::Write(const std::function<uint32_t(RegHive&)>& change)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!OpenLockFile())
        return ERROR_CANTWRITE;
    FileLock lock(m_lockFd, LOCK_EX);
    if (!lock.Held())
        return ERROR_CANTWRITE;
    uint32_t result = Refresh();
    if (result != ERROR_SUCCESS)
        return result;
    RegHive updated = m_hive;
    result = change(updated);
    // An unchanged copy skips Save, so the generation moves only on real changes.
    if (result != ERROR_SUCCESS || updated == m_hive)
        return result;
    result = Save(updated);
    if (result != ERROR_SUCCESS)
        m_loaded = false; // the file is the truth; read it again next time
    return result;
}

} // namespace plat

// Named objects across processes. Every process that has a named object open maps its block and
// holds a shared flock on it. Opening, creating and closing happen under the namespace's creation
// lock (a flock on a file in the data root); a creator that can then take the block's flock
// exclusively knows that nobody holds it (a crashed holder's flock went with its process) and starts
// the block afresh, and the last process to close a block removes it. The blocks that only killed
// processes held are removed when a process opens the namespace.
#include "Platform/NamedObject.h"

#include "Platform/DataRoot.h"
#include "Platform/KernelObject.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

using kernel::ObjectType;

constexpr uint32_t kMagic = 0x584c4f4b; // "KOLX"
constexpr size_t kHeaderSize = 64;      // keeps the state on its own cache line
constexpr size_t kMaxEncoded = 180;     // well inside NAME_MAX with the prefix

struct BlockHeader {
    uint32_t magic;
    uint32_t type;
};

uint64_t Fnv1a(std::string_view text)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string Encode(std::string_view name)
{
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
            out += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "_%02x", c);
            out += escaped;
        }
    }
    if (out.size() > kMaxEncoded) {
        char hash[18];
        std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(Fnv1a(name)));
        out.resize(kMaxEncoded - 17);
        out += hash;
    }
    return out;
}

// The hub of a namespace has the bare prefix; objects add "." and their encoded name.
std::string NameInNamespace(const std::string& rootId, std::string_view name)
{
    std::string posix = "/olix." + rootId;
    if (!name.empty()) {
        posix += '.';
        posix += Encode(name);
    }
    return posix;
}

uint32_t ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case ENOSPC:
    case EMFILE:
    case ENFILE: return ERROR_OUTOFMEMORY;
    default: return ERROR_INVALID_PARAMETER;
    }
}

bool Fail(uint32_t error)
{
    SetLastError(error);
    return false;
}

// Serialises opening, creating and removing the blocks of one namespace: between the threads of this
// process by a mutex, between processes by a flock.
class CreationLock {
public:
    explicit CreationLock(int fd) : m_fd(fd) {}
    ~CreationLock() { ::close(m_fd); }
    CreationLock(const CreationLock&) = delete;
    CreationLock& operator=(const CreationLock&) = delete;

    void lock()
    {
        m_threads.lock();
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }

    void unlock()
    {
        ::flock(m_fd, LOCK_UN);
        m_threads.unlock();
    }

private:
    std::mutex m_threads;
    int m_fd;
};

// One named object's block, mapped in this process.
class NamedBlock {
public:
    // Under `lock`. Null with the last error set on failure.
    static std::shared_ptr<NamedBlock> Open(std::shared_ptr<CreationLock> lock, const std::string& posixName,
                                            ObjectType type, const kernel::StateLayout& layout, bool create,
                                            bool& existed)
    {
        const int fd = ::shm_open(posixName.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
        if (fd < 0) {
            SetLastError(ErrorFromErrno(errno));
            return nullptr;
        }
        std::unique_ptr<NamedBlock> block(new (std::nothrow) NamedBlock(std::move(lock), posixName, fd));
        if (!block) {
            ::close(fd);
            SetLastError(ERROR_OUTOFMEMORY);
            return nullptr;
        }
        struct stat status {};
        if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        existed = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        const bool ok = existed ? block->Attach(type) : create ? block->Format(type, layout)
                                                               : Fail(ERROR_FILE_NOT_FOUND);
        if (!ok)
            return nullptr; // closed here, still under the caller's lock
        // Later closes take the creation lock themselves. The holder is allocated while `block` still
        // owns the block, so a failed allocation closes it here, under the caller's lock, instead of
        // running a locking close inside the lock.
        auto holder = std::make_shared<std::unique_ptr<NamedBlock, LockedClose>>();
        holder->reset(block.release());
        return std::shared_ptr<NamedBlock>(holder, holder->get());
    }

    // Under the creation lock.
    ~NamedBlock()
    {
        if (m_base)
            ::munmap(m_base, m_size);
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            ::shm_unlink(m_name.c_str()); // nobody else holds it
        ::close(m_fd);
    }

    void* State() const { return static_cast<char*>(m_base) + kHeaderSize; }
    // Whether the block holds the whole state that `layout` describes.
    bool Fits(const kernel::StateLayout& layout) const
    {
        const size_t bytes = m_size - kHeaderSize;
        return layout.fits ? layout.fits(State(), bytes) : bytes == layout.size;
    }
    ObjectType Type() const { return static_cast<ObjectType>(static_cast<BlockHeader*>(m_base)->type); }

private:
    struct LockedClose {
        void operator()(NamedBlock* closing) const
        {
            std::shared_ptr<CreationLock> lock = closing->m_lock;
            std::lock_guard<CreationLock> guard(*lock);
            delete closing;
        }
    };

    NamedBlock(std::shared_ptr<CreationLock> lock, std::string name, int fd)
        : m_lock(std::move(lock)), m_name(std::move(name)), m_fd(fd)
    {
    }

    // Nobody holds the block: (re)starts it empty.
    bool Format(ObjectType type, const kernel::StateLayout& layout)
    {
        m_size = kHeaderSize + layout.size;
        if (::fchmod(m_fd, 0600) != 0 || ::ftruncate(m_fd, 0) != 0 ||
            ::ftruncate(m_fd, static_cast<off_t>(m_size)) != 0 || !Map())
            return Fail(ErrorFromErrno(errno));
        layout.init(State());
        auto* header = static_cast<BlockHeader*>(m_base);
        header->type = static_cast<uint32_t>(type);
        header->magic = kMagic;
        ::flock(m_fd, LOCK_SH);
        return true;
    }

    // Other processes hold the block: maps it as they made it.
    bool Attach(ObjectType type)
    {
        ::flock(m_fd, LOCK_SH);
        struct stat status {};
        if (::fstat(m_fd, &status) != 0 || static_cast<size_t>(status.st_size) < kHeaderSize)
            return Fail(ERROR_INVALID_HANDLE);
        m_size = static_cast<size_t>(status.st_size);
        if (!Map())
            return Fail(ErrorFromErrno(errno));
        const auto* header = static_cast<BlockHeader*>(m_base);
        if (header->magic != kMagic || header->type != static_cast<uint32_t>(type))
            return Fail(ERROR_INVALID_HANDLE); // another kind of object has this name
        return true;
    }

    bool Map()
    {
        void* base = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        m_base = base == MAP_FAILED ? nullptr : base;
        return m_base != nullptr;
    }

    std::shared_ptr<CreationLock> m_lock;
    std::string m_name;
    int m_fd;
    void* m_base = nullptr;
    size_t m_size = 0;
};

void InitHub(void* state)
{
    auto* hub = new (state) kernel::Hub;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&hub->lock, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

// Under the creation lock: removes the namespace's blocks that no process holds, left behind by
// holders that were killed. `hubName` is the namespace's prefix ("/olix.<root id>").
void SweepUnheld(const std::string& hubName)
{
    const std::string hub = hubName.substr(1);
    const std::string objectPrefix = hub + '.';
    DIR* folder = ::opendir("/dev/shm");
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view file = entry->d_name;
        if (file != hub && !file.starts_with(objectPrefix))
            continue;
        std::string posixName = "/";
        posixName += file;
        const int fd = ::shm_open(posixName.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::shm_unlink(posixName.c_str());
        ::close(fd);
    }
    ::closedir(folder);
}

kernel::Hub& HubOf(const NamedBlock& block)
{
    return *static_cast<kernel::Hub*>(block.State());
}

// The named objects of one data root, as this process sees them.
class Namespace final : public kernel::Domain, public std::enable_shared_from_this<Namespace> {
public:
    static std::shared_ptr<Namespace> Open(const std::string& rootId, const std::filesystem::path& root)
    {
        const std::string lockPath = (root / ".olix-objects.lock").string();
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            SetLastError(ErrorFromErrno(errno));
            return nullptr;
        }
        auto lock = std::make_shared<CreationLock>(fd);
        std::shared_ptr<NamedBlock> hub;
        {
            std::lock_guard<CreationLock> guard(*lock);
            bool existed = false;
            SweepUnheld(NameInNamespace(rootId, {}));
            auto init = InitHub;
            hub = NamedBlock::Open(lock, NameInNamespace(rootId, {}), ObjectType::Hub,
                                   {sizeof(kernel::Hub), init}, true, existed);
        }
        if (!hub)
            return nullptr;
        return std::shared_ptr<Namespace>(new Namespace(rootId, std::move(lock), std::move(hub)));
    }

    bool Place(std::string_view name, ObjectType type, const kernel::StateLayout& layout, bool create,
               kernel::Placement& out)
    {
        const std::string posixName = NameInNamespace(m_id, name);
        std::shared_ptr<NamedBlock> block;
        bool existed = true;
        {
            std::lock_guard<CreationLock> guard(*m_lock);
            auto known = m_blocks.find(posixName);
            if (known != m_blocks.end())
                block = known->second.lock();
            if (!block) {
                block = NamedBlock::Open(m_lock, posixName, type, layout, create, existed);
                if (block)
                    m_blocks[posixName] = block;
                else if (known != m_blocks.end())
                    m_blocks.erase(known);
            }
        }
        if (!block)
            return false;
        if (block->Type() != type || !block->Fits(layout))
            return Fail(ERROR_INVALID_HANDLE);
        struct Hold {
            std::shared_ptr<Namespace> space;
            std::shared_ptr<NamedBlock> block;
        };
        out.domain = this;
        out.state = block->State();
        out.storage = std::make_shared<Hold>(Hold{shared_from_this(), block});
        out.existed = existed;
        return true;
    }

private:
    Namespace(std::string rootId, std::shared_ptr<CreationLock> lock, std::shared_ptr<NamedBlock> hub)
        : Domain(&HubOf(*hub).lock, true), m_id(std::move(rootId)), m_lock(std::move(lock)),
          m_hub(std::move(hub))
    {
    }

    std::string m_id;
    std::shared_ptr<CreationLock> m_lock;
    std::shared_ptr<NamedBlock> m_hub;
    std::map<std::string, std::weak_ptr<NamedBlock>> m_blocks; // guarded by m_lock
};

std::mutex g_namespacesLock;
std::map<std::string, std::weak_ptr<Namespace>> g_namespaces;

std::shared_ptr<Namespace> CurrentNamespace()
{
    const std::string& id = DataRootId();
    if (id.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_namespacesLock);
    std::weak_ptr<Namespace>& known = g_namespaces[id];
    std::shared_ptr<Namespace> space = known.lock();
    if (!space) {
        space = Namespace::Open(id, DataRoot());
        known = space;
    }
    return space;
}

} // namespace

std::string PosixObjectName(std::string_view name)
{
    const std::string& id = DataRootId();
    return id.empty() ? std::string() : NameInNamespace(id, name);
}

namespace kernel {

bool PlaceNamed(std::string_view name, ObjectType type, const StateLayout& layout, bool create, Placement& out)
{
    std::shared_ptr<Namespace> space = CurrentNamespace();
    return space && space->Place(name, type, layout, create, out);
}

} // namespace kernel
} // namespace plat

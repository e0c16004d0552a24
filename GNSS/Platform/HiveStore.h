#pragma once
// The registry hive file of the data root, cached in this process. Readers and writers of every process
// take a lock file (shared to read, exclusive to change). A writer bumps a generation number in the
// lock file, so that other processes notice the change and read the hive again.
#include "Platform/RegistryFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>

namespace plat {

class HiveStore {
public:
    static HiveStore& Instance();

    // Runs `read` on the current hive.
    uint32_t Read(const std::function<uint32_t(const RegHive&)>& read);
    // Runs `change` on a copy of the current hive; when it succeeds and changed something, the copy
    // replaces the hive file (temporary file, fsync, rename) before Write returns.
    uint32_t Write(const std::function<uint32_t(RegHive&)>& change);

    // Host paths of the hive and its lock file in the current data root.
    static std::filesystem::path HivePath();
    static std::filesystem::path LockPath();

private:
    struct Identity {
        uint64_t generation = 0;
        uint64_t inode = 0;
        int64_t size = -1;
        int64_t modified = 0;
        bool operator==(const Identity&) const = default;
    };

    class FileLock;

    bool OpenLockFile();
    Identity CurrentIdentity() const;
    uint32_t Refresh();
    uint32_t Save(const RegHive& hive);

    std::mutex m_mutex;
    std::filesystem::path m_root;
    int m_lockFd = -1;
    int m_lockPid = 0;
    bool m_loaded = false;
    Identity m_seen;
    RegHive m_hive;
};

} // namespace plat

/*
 * Puts record files in the data root's "devices" directory: AppendRecord opens, writes and closes
 * the file on each call under one lock, while OpenRequestedRecord returns a file held open only if
 * a watcher already created it.
 */
#include "Devices/DeviceRecordFile.h"

#include "Platform/DataRoot.h"

#include <cstdio>
#include <mutex>
#include <system_error>

namespace devices {
namespace {
std::mutex g_appendLock;
}

std::filesystem::path RecordFilePath(std::string_view fileName)
{
    const auto& root = plat::DataRoot();
    return root.empty() ? std::filesystem::path() : root / "devices" / fileName;
}

bool AppendRecord(std::string_view fileName, const void* data, size_t size)
{
    const auto path = RecordFilePath(fileName);
    if (path.empty())
        return false;
    // One lock covers all appends in this process, so records from two threads never interleave.
    std::lock_guard<std::mutex> guard(g_appendLock);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* file = std::fopen(path.c_str(), "ab");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

std::shared_ptr<FILE> OpenRequestedRecord(std::string_view fileName)
{
    const auto path = RecordFilePath(fileName);
    std::error_code ignored;
    if (path.empty() || !std::filesystem::exists(path, ignored))
        return nullptr;
    // The deleter checks for null because a shared_ptr built from a failed fopen still calls it.
    std::shared_ptr<FILE> file(std::fopen(path.c_str(), "ab"), [](FILE* f) {
        if (f)
            (void)std::fclose(f);
    });
    return file.get() ? file : nullptr;
}

} // namespace devices

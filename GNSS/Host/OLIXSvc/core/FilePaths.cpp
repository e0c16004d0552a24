#include "Host/OLIXSvc/core/FilePaths.h"

#include "Host/OLIXSvc/core/FilePool.h"
#include "Host/OLIXSvc/core/HostPath.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

CFileObject* OpenPooledFile(const char* path, const char* mode, uint32_t)
{
    return CFilePool::GetInstance().OpenPlainFile(path, mode);
}

bool CreateFolder(const char* path, uint32_t)
{
    auto host = HostPath(path);
    std::error_code ec;
    return host && fs::create_directory(*host, ec);
}

bool DeleteFolder(const char* path, uint32_t)
{
    auto host = HostPath(path);
    std::error_code ec;
    if (!host || !fs::is_directory(fs::symlink_status(*host, ec)))
        return false;
    return fs::remove_all(*host, ec) != static_cast<std::uintmax_t>(-1) && !ec;
}

bool RemoveFile(const char* path, uint32_t)
{
    auto host = HostPath(path);
    std::error_code ec;
    return host && !fs::is_directory(fs::symlink_status(*host, ec)) && fs::remove(*host, ec);
}

bool FileExists(const char* path, uint32_t)
{
    auto host = HostPath(path);
    std::error_code ec;
    return host && fs::exists(*host, ec);
}

bool ReadWholeFile(const std::string& path, std::string& text)
{
    CFileObject* file = OpenPooledFile(path.c_str(), "rb", kFileFlagPlainFileSystem);
    if (!file)
        return false;
    text.resize(file->GetSize());
    int32_t got = text.empty() ? 0 : file->Read(text.data(), static_cast<uint32_t>(text.size()), 0);
    file->Close();
    if (got < 0)
        return false;
    text.resize(static_cast<size_t>(got));
    return true;
}

#include "Host/OLIXSvc/core/FilePaths.h"

#include "Host/OLIXSvc/core/FilePool.h"
#include "Platform/PathMapper.h"

CFileObject* OpenPooledFile(const char* path, const char* mode, uint32_t)
{
    return CFilePool::GetInstance().OpenPlainFile(path, mode);
}

bool CreateFolder(const char* path, uint32_t)
{
    return plat::CreateFolder(path);
}

bool DeleteFolder(const char* path, uint32_t)
{
    return plat::DeleteFolderTree(path);
}

bool RemoveFile(const char* path, uint32_t)
{
    return plat::RemoveFile(path);
}

bool FileExists(const char* path, uint32_t)
{
    return plat::FileExists(path) || plat::FolderExists(path);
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

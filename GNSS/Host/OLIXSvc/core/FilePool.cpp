#include "Host/OLIXSvc/core/FilePool.h"

CFilePool& CFilePool::GetInstance()
{
    // Lives as long as the process: objects handed out stay valid until their holders close them.
    static CFilePool* pool = new CFilePool;
    return *pool;
}

CFileObject* CFilePool::OpenPlainFile(const char* path, const char* mode)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (CPlainFile& file : m_plainFiles) {
        if (!file.IsOpen())
            return file.Open(path, mode) ? &file : nullptr;
    }
    return nullptr;
}

/*
 * Hands out file objects from two fixed arrays, one per kind of file. It finds a closed object and
 * opens it while holding a single pool-wide lock.
 */
#include "Host/OLIXSvc/core/FilePool.h"

#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/StoreRequests.h"
#include "Platform/Semaphore.h"

CFilePool& CFilePool::GetInstance()
{
    // Lives as long as the process: objects handed out stay valid until their holders close them.
    static CFilePool* pool = new CFilePool;
    return *pool;
}

CFilePool::CFilePool() : m_lock(plat::CreateSemaphore(1, 1), true)
{
    if (!PlatformUsesPersistentStore())
        return;
    (void)store::Delete(u"TmpFile");
    (void)store::Delete(u"NewFile");
    // One commit covers both deletions, whatever their results.
    store::Commit();
}

template <typename File, int N, typename Opening>
CFileObject* CFilePool::OpenFirstFree(File (&files)[N], Opening open)
{
    // The search and the open share the lock, so two threads never take the same closed object.
    CSyncLock::Scoped guard(m_lock);
    for (File& file : files) {
        if (!file.IsOpen())
            return open(file) ? &file : nullptr;
    }
    return nullptr;
}

CFileObject* CFilePool::OpenPlainFile(const char* path, const char* mode)
{
    return OpenFirstFree(m_plainFiles, [&](CPlainFile& file) { return file.Open(path, mode); });
}

CFileObject* CFilePool::OpenReplacingPlainFile(const char* path)
{
    // OpenReplacing takes no mode; OpenPooledFile calls this only for modes containing 'w'.
    return OpenFirstFree(m_plainFiles, [&](CPlainFile& file) { return file.OpenReplacing(path); });
}

CFileObject* CFilePool::OpenStoreFile(const char* path, const char* mode)
{
    return OpenFirstFree(m_storeFiles, [&](CStoreFile& file) { return file.Open(path, mode); });
}

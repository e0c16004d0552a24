#pragma once
// The process-wide pool of file objects: 32 plain files and 32 files of the persistent store. An
// object is free while it is closed; taking one and opening it happen under the pool's lock, closing
// needs no lock.
#include "Host/OLIXSvc/core/PlainFile.h"
#include "Host/OLIXSvc/core/StoreFile.h"
#include "Host/OLIXSvc/core/SyncLock.h"

class CFilePool {
public:
    static constexpr int kPlainFiles = 32;
    static constexpr int kStoreFiles = 32;

    // Made on first use; where the service keeps its files in the store, making it deletes the store's
    // leftover "TmpFile" and "NewFile".
    static CFilePool& GetInstance();

    // The first closed object of the kind, opened on `path`; null when all are open or that open
    // fails (the next free object is not tried).
    CFileObject* OpenPlainFile(const char* path, const char* mode);
    CFileObject* OpenStoreFile(const char* path, const char* mode);
    // As OpenPlainFile, the object writing a whole new `path` (CPlainFile::OpenReplacing).
    CFileObject* OpenReplacingPlainFile(const char* path);

private:
    CFilePool();

    // The first closed object of `files`, if `open` opens it.
    template <typename File, int N, typename Opening>
    CFileObject* OpenFirstFree(File (&files)[N], Opening open);

    CSyncLock m_lock; // a binary semaphore used as a lock
    CStoreFile m_storeFiles[kStoreFiles];
    CPlainFile m_plainFiles[kPlainFiles];
};

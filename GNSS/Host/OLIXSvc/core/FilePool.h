#pragma once
// The process-wide pool of file objects: 32 plain files. An object is free while it is closed;
// taking one and opening it happen under the pool's lock, closing needs no lock.
#include "Host/OLIXSvc/core/PlainFile.h"

#include <mutex>

class CFilePool {
public:
    static constexpr int kPlainFiles = 32;

    static CFilePool& GetInstance();

    // The first closed plain file, opened on `path`; null when all are open or that open fails
    // (the next free object is not tried).
    CFileObject* OpenPlainFile(const char* path, const char* mode);

private:
    CFilePool() = default;

    std::mutex m_lock;
    CPlainFile m_plainFiles[kPlainFiles];
};

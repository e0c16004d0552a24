#pragma once
// A file manager that counts the binary files it is asked to write, so that a test sees whether a
// save wrote anything.
#include "Host/OLIXSvc/core/FileManager.h"

#include <atomic>

class WriteCountingFiles : public CFileManager {
public:
    CLogFile* CreateFile(uint32_t kind) override
    {
        if (kind == eFileBinaryWrite)
            ++writes;
        return CFileManager::CreateFile(kind);
    }

    std::atomic<int> writes{0};
};

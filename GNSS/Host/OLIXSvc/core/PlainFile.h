#pragma once
// A file on the ordinary file system through a stdio stream. Every write appends, whatever the
// mode, and is flushed before it returns.
#include "Host/OLIXSvc/core/FileObject.h"

#include <cstdio>

class CPlainFile : public CFileObject {
public:
    ~CPlainFile() override;

    bool Open(const char* path, const char* mode) override;
    bool Close() override;
    bool Write(const void* buffer, uint32_t count, uint32_t flags) override;
    int32_t Read(void* buffer, uint32_t count, uint32_t flags) override;
    uint32_t GetSize() override;

private:
    std::FILE* m_stream = nullptr;
};

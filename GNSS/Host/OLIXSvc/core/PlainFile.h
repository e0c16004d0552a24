#pragma once
// A file on the ordinary file system through a stdio stream. Every write appends, whatever the
// mode, and is on the disk's side of the stream before it returns. A write that fails part of the
// way (a full disk) cuts the file back to where it began: the file stays as it was before that
// write, and the next write is tried afresh.
#include "Host/OLIXSvc/core/FileObject.h"

#include <cstdio>
#include <string>

class CPlainFile : public CFileObject {
public:
    ~CPlainFile() override;

    bool Open(const char* path, const char* mode) override;
    // Writes a new file under a temporary name beside `path` ("<path>.tmp"); the close syncs it and
    // renames it over `path`, so that `path` holds its old content or the whole new one, also after a
    // kill or a power cut. After a failed write the close drops the new file and `path` stays as it was.
    bool OpenReplacing(const char* path);
    bool Close() override;
    bool Write(const void* buffer, uint32_t count, uint32_t flags) override;
    int32_t Read(void* buffer, uint32_t count, uint32_t flags) override;
    uint32_t GetSize() override;

private:
    bool OpenStream(const char* path, const char* mode);
    // Puts the temporary file in the place of the replaced one; false when it was dropped instead.
    bool FinishReplace(bool closed);

    std::FILE* m_stream = nullptr;
    std::string m_replaced; // the path OpenReplacing was given; empty for an ordinary open
    bool m_writeFailed = false;
};

#pragma once
// A file in the persistent store. It keeps no data in memory: every read and write is a store
// request. A write replaces the whole file safely through "<path>.tmp" and "<path>.old", so the file
// always holds what the last write produced: in "w" mode that write's bytes alone (unlike a plain
// file, which appends whatever the mode), in "a" mode the old content followed by them. A replace cut
// short between its renames is completed by the next write, or by the next open for reading.
#include "Host/OLIXSvc/core/FileObject.h"

#include <string>

class CStoreFile : public CFileObject {
public:
    static constexpr size_t kTextChars = 256; // path and mode, the terminator included

    bool Open(const char* path, const char* mode) override;
    bool Close() override;
    // Flag bit 0 set: nothing is written, and the call succeeds.
    bool Write(const void* buffer, uint32_t count, uint32_t flags) override;
    // Reads on from the read position; 0 at the end or with flag bit 0 set.
    int32_t Read(void* buffer, uint32_t count, uint32_t flags) override;
    // 0xFFFFFFFF when the file does not exist yet.
    uint32_t GetSize() override;

private:
    std::u16string_view Path() const { return m_path; }
    // Whether the file exists once an interrupted replace that left none has been finished.
    bool ExistsAfterRecovery();
    void FinishInterruptedReplace(std::u16string_view temporary, std::u16string_view previous);
    bool ClearTemporary(std::u16string_view temporary);
    bool CopyContentInto(std::u16string_view temporary, uint32_t& position);
    bool Replace(std::u16string_view temporary, std::u16string_view previous, uint32_t position,
                 const void* buffer, uint32_t count);

    char16_t m_path[kTextChars] = {};
    char16_t m_mode[kTextChars] = {};
    uint32_t m_readPosition = 0;
};

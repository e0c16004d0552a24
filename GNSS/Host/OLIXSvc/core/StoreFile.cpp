#include "Host/OLIXSvc/core/StoreFile.h"

#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/StoreRequests.h"
#include "Platform/Utf16.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kCopyChunk = 4096;

} // namespace

bool CStoreFile::Open(const char* path, const char* mode)
{
    Close();
    const std::u16string wideMode = plat::ToUtf16(mode);
    // Reading needs the file; every other mode opens at once and makes the file on the first write.
    const bool opened = store::CopyTerminated(m_path, plat::ToUtf16(path)) &&
                        store::CopyTerminated(m_mode, wideMode) &&
                        (wideMode.find(u'r') == std::u16string::npos || ExistsAfterRecovery());
    if (!opened)
        m_path[0] = m_mode[0] = u'\0';
    SetOpen(opened);
    return opened;
}

bool CStoreFile::Close()
{
    m_readPosition = 0;
    SetOpen(false); // last: from here on another thread may take the object
    return true;
}

int32_t CStoreFile::Read(void* buffer, uint32_t count, uint32_t flags)
{
    if (!IsOpen() || (flags & kFileFlagPlainFileSystem) || count == 0 || !store::Exists(Path()))
        return 0;
    count = std::min<uint32_t>(count, std::numeric_limits<int32_t>::max());
    uint32_t returned = 0;
    if (!store::Read(Path(), m_readPosition, buffer, count, returned) || returned > count)
        return -1;
    // The bytes past the end read as zeros, but only the bytes that were there count: a caller
    // reading until 0 must see the end of the file.
    std::memset(static_cast<uint8_t*>(buffer) + returned, 0, count - returned);
    m_readPosition += returned;
    return static_cast<int32_t>(returned);
}

uint32_t CStoreFile::GetSize()
{
    return IsOpen() ? store::Size(Path()) : 0;
}

bool CStoreFile::Write(const void* buffer, uint32_t count, uint32_t flags)
{
    if (!IsOpen())
        return false;
    if (flags & kFileFlagPlainFileSystem)
        return true;
    const std::u16string temporary = std::u16string(Path()) + u".tmp";
    const std::u16string previous = std::u16string(Path()) + u".old";
    const bool append = std::u16string_view(m_mode).find(u'a') != std::u16string_view::npos;
    FinishInterruptedReplace(temporary, previous);
    uint32_t position = 0;
    const bool written = ClearTemporary(temporary) && (!append || CopyContentInto(temporary, position)) &&
                         Replace(temporary, previous, position, buffer, count);
    store::Commit();
    return written;
}

bool CStoreFile::ExistsAfterRecovery()
{
    if (store::Exists(Path()))
        return true;
    // A replace cut between moving the file aside and putting the new content in its place leaves no
    // file, though its content is there: reading, like the next write, takes it up first.
    FinishInterruptedReplace(std::u16string(Path()) + u".tmp", std::u16string(Path()) + u".old");
    store::Commit();
    return store::Exists(Path());
}

void CStoreFile::FinishInterruptedReplace(std::u16string_view temporary, std::u16string_view previous)
{
    if (!store::Exists(previous))
        return;
    const bool file = store::Exists(Path());
    const bool fresh = store::Exists(temporary);
    if (file && fresh) { // cut before the file was moved aside: the previous copy is stale
        (void)store::Delete(previous);
        return;
    }
    if (!file && !fresh) { // only the previous copy is left: it is the file's last content
        (void)store::Rename(previous, Path());
        return;
    }
    if (!file) // cut between moving the file aside and putting the new content in its place
        (void)store::Rename(temporary, Path());
    (void)store::Rename(previous, temporary);
}

bool CStoreFile::ClearTemporary(std::u16string_view temporary)
{
    return !store::Exists(temporary) || store::Reset(temporary) || store::Delete(temporary);
}

bool CStoreFile::CopyContentInto(std::u16string_view temporary, uint32_t& position)
{
    const uint32_t size = store::Size(Path());
    if (size == store::kMissing)
        return true;
    uint8_t chunk[kCopyChunk];
    while (position < size) {
        const uint32_t want = std::min(kCopyChunk, size - position);
        uint32_t got = 0;
        if (!store::Read(Path(), position, chunk, want, got) || got != want ||
            !store::Write(temporary, position, chunk, want))
            return false;
        position += want;
    }
    return true;
}

bool CStoreFile::Replace(std::u16string_view temporary, std::u16string_view previous, uint32_t position,
                         const void* buffer, uint32_t count)
{
    if (!store::Write(temporary, position, buffer, count))
        return false;
    // The new content is durable before it takes the file's place: a power cut during the renames
    // then leaves a whole file under one of the names the next write (or read) recovers from.
    store::Commit();
    if (store::Exists(Path()) && !store::Rename(Path(), previous))
        return false;
    if (!store::Rename(temporary, Path()))
        return false;
    // The previous copy becomes the next write's temporary.
    return !store::Exists(previous) || store::Rename(previous, temporary);
}

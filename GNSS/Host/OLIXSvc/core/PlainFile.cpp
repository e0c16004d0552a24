#include "Host/OLIXSvc/core/PlainFile.h"

#include "Platform/PathMapper.h"
#include "Platform/Streams.h"

namespace {

std::string TemporaryOf(const std::string& path)
{
    return path + ".tmp";
}

} // namespace

CPlainFile::~CPlainFile()
{
    Close();
}

bool CPlainFile::Open(const char* path, const char* mode)
{
    Close();
    return OpenStream(path, mode);
}

bool CPlainFile::OpenReplacing(const char* path)
{
    Close();
    if (!OpenStream(TemporaryOf(path).c_str(), "wb"))
        return false;
    m_replaced = path;
    return true;
}

bool CPlainFile::OpenStream(const char* path, const char* mode)
{
    // stdio knows no text/binary distinction here; "t" is dropped rather than passed on.
    char hostMode[8] = {};
    for (size_t i = 0, j = 0; mode[i] && j + 1 < sizeof hostMode; ++i) {
        if (mode[i] != 't')
            hostMode[j++] = mode[i];
    }
    m_stream = plat::OpenStream(path, hostMode);
    // Unbuffered: every write goes to the file at once (each is flushed anyway), so a write that
    // fails leaves nothing behind in the stream to come out later, after the file has been cut back.
    if (m_stream)
        std::setvbuf(m_stream, nullptr, _IONBF, 0);
    SetOpen(m_stream != nullptr);
    return m_stream != nullptr;
}

bool CPlainFile::Close()
{
    if (!m_stream)
        return true;
    const bool synced = m_replaced.empty() || m_writeFailed || plat::SyncStream(m_stream);
    // fclose releases the stream even when it reports an error (say a full disk at the last
    // flush); the object is closed either way and the error is the caller's to report.
    bool closed = std::fclose(m_stream) == 0 && synced;
    m_stream = nullptr;
    if (!m_replaced.empty())
        closed = FinishReplace(closed);
    m_writeFailed = false;
    SetOpen(false);
    return closed;
}

bool CPlainFile::FinishReplace(bool closed)
{
    const std::string temporary = TemporaryOf(m_replaced);
    bool replaced = false;
    if (closed && !m_writeFailed)
        replaced = plat::ReplaceFileDurably(temporary, m_replaced);
    if (!replaced)
        (void)plat::RemoveFile(temporary);
    m_replaced.clear();
    // A replace given up for a failed write loses nothing the write did not report already.
    return replaced || (closed && m_writeFailed);
}

bool CPlainFile::Write(const void* buffer, uint32_t count, uint32_t)
{
    if (!m_stream)
        return false;
    std::fseek(m_stream, 0, SEEK_END);
    const long start = std::ftell(m_stream);
    if (std::fwrite(buffer, 1, count, m_stream) == count && std::fflush(m_stream) == 0 && !std::ferror(m_stream))
        return true;
    // The part that went in would leave the file damaged from here on, and the stream's error flag
    // would fail every later write: cut the file back to the end of the last whole write.
    m_writeFailed = true;
    if (start >= 0)
        (void)plat::TruncateStream(m_stream, static_cast<uint64_t>(start));
    return false;
}

int32_t CPlainFile::Read(void* buffer, uint32_t count, uint32_t)
{
    if (!m_stream)
        return 0;
    size_t got = std::fread(buffer, 1, count, m_stream);
    if (std::ferror(m_stream))
        return -1;
    return static_cast<int32_t>(got);
}

uint32_t CPlainFile::GetSize()
{
    if (!m_stream)
        return 0;
    long here = std::ftell(m_stream);
    std::fseek(m_stream, 0, SEEK_END);
    long size = std::ftell(m_stream);
    std::fseek(m_stream, here, SEEK_SET);
    return size < 0 ? 0 : static_cast<uint32_t>(size);
}

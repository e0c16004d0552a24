#include "Host/OLIXSvc/core/PlainFile.h"

#include "Platform/PathMapper.h"

#include <cstring>

CPlainFile::~CPlainFile()
{
    Close();
}

bool CPlainFile::Open(const char* path, const char* mode)
{
    Close();
    // stdio knows no text/binary distinction here; "t" is dropped rather than passed on.
    char hostMode[8] = {};
    for (size_t i = 0, j = 0; mode[i] && j + 1 < sizeof hostMode; ++i) {
        if (mode[i] != 't')
            hostMode[j++] = mode[i];
    }
    m_stream = plat::OpenStream(path, hostMode);
    SetOpen(m_stream != nullptr);
    return m_stream != nullptr;
}

bool CPlainFile::Close()
{
    if (!m_stream)
        return true;
    // fclose releases the stream even when it reports an error (say a full disk at the last
    // flush); the object is closed either way and the error is the caller's to report.
    bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    SetOpen(false);
    return closed;
}

bool CPlainFile::Write(const void* buffer, uint32_t count, uint32_t)
{
    if (!m_stream)
        return false;
    std::fseek(m_stream, 0, SEEK_END);
    size_t written = std::fwrite(buffer, 1, count, m_stream);
    std::fflush(m_stream);
    return written == count && !std::ferror(m_stream);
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

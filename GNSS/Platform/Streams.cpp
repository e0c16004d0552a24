/*
 * Adds the POSIX calls that stdio lacks, run on the stream's descriptor: fsync for durable bytes
 * and ftruncate to cut the file back.
 */
#include "Platform/Streams.h"

#include <unistd.h>

namespace plat {

bool SyncStream(std::FILE* stream)
{
    return std::fflush(stream) == 0 && ::fsync(::fileno(stream)) == 0;
}

bool TruncateStream(std::FILE* stream, uint64_t size)
{
    std::clearerr(stream);
    const bool cut = ::ftruncate(::fileno(stream), static_cast<off_t>(size)) == 0;
    return std::fseek(stream, 0, SEEK_END) == 0 && cut;
}

} // namespace plat

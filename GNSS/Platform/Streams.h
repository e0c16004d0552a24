#pragma once
// What stdio alone cannot do with a stream opened by OpenStream (PathMapper.h): make its bytes durable,
// and cut its file back after a write that failed part of the way.
#include <cstdint>
#include <cstdio>

namespace plat {

// Flushes the stream and syncs its file's data to the disk; false when either fails.
[[nodiscard]] bool SyncStream(std::FILE* stream);
// Cuts the stream's file back to `size` bytes, clears the stream's error flag and puts the position at
// the new end; false when the file could not be cut.
[[nodiscard]] bool TruncateStream(std::FILE* stream, uint64_t size);

} // namespace plat

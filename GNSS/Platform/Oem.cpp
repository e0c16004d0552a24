/*
 * Answers the board record and product number from PlatformNumber values, falling back to the
 * host-mode defaults below when none is given.
 */
#include "Platform/Oem.h"

#include "Platform/LastError.h"
#include "Platform/LittleEndian.h"
#include "Platform/PlatformData.h"

#include <cstring>

namespace plat {
namespace {
constexpr uint32_t kDefaultProduct = 161;
constexpr uint32_t kDefaultBoardRevision = 5;
} // namespace

bool QueryBoardInfo(void* out, uint32_t outSize)
{
    if (!out || outSize < kBoardInfoSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    auto* record = static_cast<uint8_t*>(out);
    std::memset(record, 0, kBoardInfoSize);
    const auto revision = static_cast<uint32_t>(PlatformNumber("board-revision", kDefaultBoardRevision));
    // Only the revision is filled, at byte offset 16 (the fifth 32-bit word); every other byte of
    // the record stays zero.
    StoreLe<uint32_t>(record + 16, revision);
    return true;
}

uint32_t ProductNumber()
{
    return static_cast<uint32_t>(PlatformNumber("product", kDefaultProduct));
}

} // namespace plat

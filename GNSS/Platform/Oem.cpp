#include "Platform/Oem.h"

#include "Platform/LastError.h"
#include "Platform/PlatformData.h"
#include "Platform/Utf16.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace plat {
namespace {

constexpr uint32_t kDefaultProduct = 161;
constexpr uint32_t kDefaultBoardRevision = 5;
constexpr char kDefaultSerial[] = "0000000000";

void PutU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* at)
{
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

bool Refuse(uint32_t error)
{
    SetLastError(error);
    return false;
}

bool FactoryItem(uint32_t item, void* out, uint32_t outSize, uint32_t* returned)
{
    auto* bytes = static_cast<uint8_t*>(out);
    if (item == 0) {
        const std::u16string serial = ToUtf16(PlatformSetting("item 0").value_or(kDefaultSerial));
        // A buffer too small for the whole text gets what fits, without a terminator.
        const uint32_t size = std::min(static_cast<uint32_t>((serial.size() + 1) * 2), outSize & ~1u);
        if (!out || size == 0)
            return Refuse(ERROR_INSUFFICIENT_BUFFER);
        for (size_t i = 0; 2 * i < size; ++i) {
            const char16_t unit = i < serial.size() ? serial[i] : u'\0';
            bytes[2 * i] = static_cast<uint8_t>(unit);
            bytes[2 * i + 1] = static_cast<uint8_t>(unit >> 8);
        }
        *returned = size;
        return true;
    }
    const std::string key = "item " + std::to_string(item);
    if (!PlatformSetting(key))
        return Refuse(ERROR_FILE_NOT_FOUND);
    if (!out || outSize < 4)
        return Refuse(ERROR_INSUFFICIENT_BUFFER);
    PutU32(bytes, static_cast<uint32_t>(PlatformNumber(key, 0)));
    *returned = 4;
    return true;
}

} // namespace

bool KernelIoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned)
{
    uint32_t ignored = 0;
    if (!returned)
        returned = &ignored;
    *returned = 0;
    switch (code) {
    case IOCTL_OEM_FACTORY_ITEM: {
        if (!in || inSize < 16 || GetU32(static_cast<const uint8_t*>(in)) != kFactoryItemRequestTag)
            return Refuse(ERROR_INVALID_PARAMETER);
        return FactoryItem(GetU32(static_cast<const uint8_t*>(in) + 4), out, outSize, returned);
    }
    case IOCTL_OEM_BOARD_INFO: {
        if (!out || outSize < kBoardInfoSize)
            return Refuse(ERROR_INSUFFICIENT_BUFFER);
        std::memset(out, 0, kBoardInfoSize);
        PutU32(static_cast<uint8_t*>(out) + 16,
               static_cast<uint32_t>(PlatformNumber("board-revision", kDefaultBoardRevision)));
        *returned = kBoardInfoSize;
        return true;
    }
    default:
        return Refuse(ERROR_NOT_SUPPORTED);
    }
}

uint32_t ProductNumber()
{
    return static_cast<uint32_t>(PlatformNumber("product", kDefaultProduct));
}

} // namespace plat

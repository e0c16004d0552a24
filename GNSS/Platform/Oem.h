#pragma once
// The handheld's OEM kernel I/O controls and identity, answered from the data root's "platform.txt"
// (PlatformData.h):
//   product N            the product number: a model family (1..7) or a product code (150..167)
//   board-revision R     the fifth word of the board record
//   item K VALUE         factory item K: item 0 (the serial number) as text, the others as numbers
// Without the file the handheld is a host-mode model: product 161, board revision 5, serial number
// "0000000000", and every other factory item unreadable.
#include <cstdint>

namespace plat {

constexpr uint32_t IOCTL_OEM_FACTORY_ITEM = 0x88892074; // in: FactoryItemRequest, out: the item
constexpr uint32_t IOCTL_OEM_BOARD_INFO = 0x0101209C;   // no input, out: the 36-byte board record
constexpr uint32_t kFactoryItemRequestTag = 4096;
constexpr uint32_t kBoardInfoSize = 36;

// One OEM kernel I/O control. Factory item 0 comes back as zero-terminated UTF-16LE text, the other
// items as a 32-bit little-endian number; false (ERROR_INVALID_PARAMETER or ERROR_FILE_NOT_FOUND)
// for a malformed request, an item the handheld lacks, or an output buffer too small.
[[nodiscard]] bool KernelIoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                                   uint32_t* returned);

// The handheld's product number N.
uint32_t ProductNumber();

} // namespace plat

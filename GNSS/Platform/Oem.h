#pragma once
// The handheld's identity, answered from the data root's "platform.txt" (PlatformData.h):
//   product N            the product number: a model family (1..7) or a product code (150..167)
//   board-revision R     the fifth word of the board record
// Without them the handheld is a host-mode model: product 161, board revision 5. Factory items are
// read through KernelIoControl.h.
#include <cstdint>

namespace plat {

constexpr uint32_t IOCTL_OEM_BOARD_INFO = 0x0101209C; // no input, out: the 36-byte board record
constexpr uint32_t kBoardInfoSize = 36;

// The board record of the OEM control 0x0101209C; false when `out` is smaller than the record.
[[nodiscard]] bool QueryBoardInfo(void* out, uint32_t outSize);

// The handheld's product number N.
uint32_t ProductNumber();

} // namespace plat

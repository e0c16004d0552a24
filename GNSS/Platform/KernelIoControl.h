#pragma once
// OEM kernel I/O controls: requests to the board's kernel rather than to a stream device. One reads an
// item of the board's factory data by number; the other serves the persistent store (PersistentStore.h).
// Here the factory data lives in the data root's registry, under HKLM "Platform\FactoryData", one
// REG_BINARY value per item named by its decimal number ("71"), written when a board is set up
// (olix-reg, or a test).
#include <cstdint>

namespace plat {

constexpr uint32_t IOCTL_OEM_READ_FACTORY_ITEM = 0x88892074;
constexpr uint32_t kFactoryItemCommand = 0x1000;
inline constexpr const char* kFactoryDataKey = "Platform\\FactoryData";

// The input of IOCTL_OEM_READ_FACTORY_ITEM.
struct FactoryItemRequest {
    uint32_t command; // kFactoryItemCommand
    uint32_t item;
    uint32_t reserved[2];
};
static_assert(sizeof(FactoryItemRequest) == 16);

// True when the control succeeded; `returned` (when given) gets the bytes written to `out`. A factory
// item fails when it is missing or larger than `outSize`; unknown codes fail.
// IOCTL_OEM_PERSISTENT_STORE (PersistentStore.h) takes a PersistentStoreRequest.
[[nodiscard]] bool KernelIoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                                   uint32_t* returned);

// The platform's helper around IOCTL_OEM_READ_FACTORY_ITEM.
[[nodiscard]] bool ReadFactoryItem(uint32_t item, void* out, uint32_t size, uint32_t* returned);

} // namespace plat

/*
 * Stores factory item 71 as a four-byte binary registry value under kFactoryDataKey in a temporary
 * data root. It then reads the item back through ReadFactoryItem and through the raw
 * KernelIoControl call.
 */
#include "Platform/KernelIoControl.h"
#include "Platform/Registry.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace plat;

TEST(KernelIoControl, ReadsFactoryItemsFromTheFactoryData)
{
    olixtest::TempDataRoot root;
    RegKey items;
    ASSERT_EQ(items.Create(HKEY_LOCAL_MACHINE, kFactoryDataKey), ERROR_SUCCESS);
    const uint32_t fitted = 0x11;
    ASSERT_EQ(items.SetBinary("71", &fitted, sizeof fitted), ERROR_SUCCESS);

    uint32_t value = 0;
    // Preset to 99 so the checks show the call overwriting it: 4 on success, 0 when the value does
    // not fit.
    uint32_t returned = 99;
    EXPECT_TRUE(ReadFactoryItem(71, &value, sizeof value, &returned));
    EXPECT_EQ(value, 0x11u);
    EXPECT_EQ(returned, 4u);

    uint16_t small = 0;
    EXPECT_FALSE(ReadFactoryItem(71, &small, sizeof small, &returned)); // larger than the buffer
    EXPECT_EQ(returned, 0u);
    EXPECT_FALSE(ReadFactoryItem(72, &value, sizeof value, nullptr));   // missing

    const FactoryItemRequest wrongCommand{0x2000, 71, {0, 0}};
    EXPECT_FALSE(KernelIoControl(IOCTL_OEM_READ_FACTORY_ITEM, &wrongCommand, sizeof wrongCommand, &value,
                                 sizeof value, nullptr));
    EXPECT_FALSE(KernelIoControl(IOCTL_OEM_READ_FACTORY_ITEM, &wrongCommand, 8, &value, sizeof value, nullptr));
    const FactoryItemRequest request{kFactoryItemCommand, 71, {0, 0}};
    // A correct request still fails under a control code other than IOCTL_OEM_READ_FACTORY_ITEM.
    EXPECT_FALSE(KernelIoControl(0x0101209C, &request, sizeof request, &value, sizeof value, nullptr));
}

} // namespace

// The four calibration registry calls over a temporary registry.
#include "Host/OLIXSvc/sensors/CalibrationRegistry.h"

#include "Platform/Registry.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CalibrationRegistry, ValuesAreWrittenReadAndDeleted)
{
    olixtest::TempDataRoot root;
    uint8_t buffer[16] = {};
    uint16_t count = 77;
    // No key yet: every call fails and the count is left alone.
    EXPECT_EQ(CalRegValueExists("Brd"), 0);
    EXPECT_EQ(CalRegReadValue("Brd", buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(CalRegDeleteValue("Brd"), 0);

    const uint8_t board[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(CalRegWriteValue("Brd", board, sizeof board), 1);
    EXPECT_EQ(CalRegValueExists("Brd"), 1);
    EXPECT_EQ(CalRegReadValue("Brd", buffer, sizeof buffer, &count), 1);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(std::memcmp(buffer, board, sizeof board), 0);
    EXPECT_EQ(CalRegReadValue("Brd", buffer, sizeof buffer), 1);

    // The value is binary under HKLM "System\Receiver\Cal", whatever the case of the key's name.
    plat::RegKey key;
    ASSERT_EQ(key.Open(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER\\CAL"), plat::ERROR_SUCCESS);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(key.GetBinary("Brd", bytes), plat::ERROR_SUCCESS);
    EXPECT_EQ(bytes, std::vector<uint8_t>(board, board + 16));

    // A buffer too small, or a missing value, reads nothing: count 0 since the key opened.
    count = 77;
    EXPECT_EQ(CalRegReadValue("Brd", buffer, 8, &count), 0);
    EXPECT_EQ(count, 0);
    count = 77;
    EXPECT_EQ(CalRegReadValue("Sns", buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(count, 0);

    EXPECT_EQ(CalRegDeleteValue("Brd"), 1);
    EXPECT_EQ(CalRegValueExists("Brd"), 0);
    EXPECT_EQ(CalRegDeleteValue("Brd"), 0);
}

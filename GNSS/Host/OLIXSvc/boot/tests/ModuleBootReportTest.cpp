/*
 * Checks that ModuleBootReport::Decode reads each field from its own bytes: the application's
 * status, identifier and version, three date fields, a value, then the boot loader's status,
 * identifier and version.
 */
#include "Host/OLIXSvc/boot/ModuleBootReport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Every field a different value, so a field read from its neighbour's bytes shows.
TEST(ModuleBootReport, EachFieldComesFromItsOwnBytes)
{
    // Multi-byte fields are little-endian, so 07 00 02 04 gives version 0x04020007. Its low
    // sixteen bits are the build (7), then come the minor (2) and the major (4).
    const std::array<uint8_t, ModuleBootReport::kSize> bytes{
        'A', 0x34, 0x12, 0x07, 0x00, 0x02, 0x04, 0x15, 0x20, 0x0C, 0x00, 0x1F, 0x00, 0x78, 0x56, 0x34, 0x12,
        'N', 0xCD, 0xAB, 0x09, 0x00, 0x03, 0x01};
    const ModuleBootReport report = ModuleBootReport::Decode(bytes);
    EXPECT_EQ(report.application.status, 'A');
    EXPECT_EQ(report.application.identifier, 0x1234);
    EXPECT_EQ(report.application.version, 0x04020007u);
    EXPECT_EQ(report.application.Major(), 4u);
    EXPECT_EQ(report.application.Minor(), 2u);
    EXPECT_EQ(report.application.Build(), 7u);
    EXPECT_EQ(report.date1, 0x2015);
    EXPECT_EQ(report.date2, 12);
    EXPECT_EQ(report.date3, 31);
    EXPECT_EQ(report.value, 0x12345678u);
    EXPECT_EQ(report.bootLoader.status, 'N');
    EXPECT_EQ(report.bootLoader.identifier, 0xABCD);
    EXPECT_EQ(report.bootLoader.version, 0x01030009u);
}

} // namespace

/*
 * Checks the sensor table the library reports, writing registry values first and then reading rows
 * through the exports. It covers the nine fixed rows and the range row's texts, which come from
 * the rangefinder's module key. It also covers the board text the other rows read from the
 * receiver's calibration key, and availability driven by two factory items and the rangefinder's
 * serial number.
 */
#include "SenslinkFixture.h"

#include "Platform/KernelIoControl.h"
#include "Platform/Registry.h"

#include <optional>
#include <string>

namespace senslink::test {
namespace {

using plat::HKEY_LOCAL_MACHINE;
using plat::RegKey;

using SensorTableTest = SenslinkFixture;

// Reads a fixed char16_t field up to its first null, so the field's terminator decides the
// compared text.
std::u16string Text(const char16_t* field)
{
    return field;
}

// A key under the local-machine root for the test to write; a failure to create it is recorded and
// the test goes on.
RegKey Key(const char* path)
{
    RegKey key;
    EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, path), plat::ERROR_SUCCESS);
    return key;
}

TEST_F(SensorTableTest, NineSensorsWithTheirFixedProperties)
{
    const struct {
        std::u16string name;
        int32_t type;
    } rows[] = {
        {u"Magnetic Field Sensor", 2},        {u"Gyroscope Sensor", 4},
        {u"Accelerometer Sensor", 1},         {u"Rotation Vector Sensor", 11},
        {u"Raw Magnetic Field Sensor", 0xF0}, {u"Raw Gyroscope Sensor", 0xF1},
        {u"Raw Accelerometer Sensor", 0xF2},  {u"Range Sensor", 0xF3},
        {u"Magnetic Dip Sensor", 0xF4},
    };
    ASSERT_EQ(lib.ClientGetSensorCount(), 9);
    for (int32_t index = 0; index < 9; ++index) {
        const SensorProperties* row = lib.ClientGetSensorProperties(index);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(Text(row->name), rows[index].name);
        EXPECT_EQ(row->type, rows[index].type);
        // Row 8 answers to mask bit 0x100 and row 7 to 0x80.
        EXPECT_EQ(row->maskBit, 1u << index);
        EXPECT_EQ(row->sensorIndex, index);
        EXPECT_EQ(row->minDelay, index == SENSOR_RANGE ? 25000 : 10000);
        EXPECT_EQ(row->maxRange, 999999.0f);
        EXPECT_EQ(row->resolution, 0.1f);
        EXPECT_EQ(row->power, 0.001f);
        EXPECT_EQ(Text(row->vendor), u"Quorvane");
        EXPECT_EQ(row->version, 1);
        EXPECT_EQ(Text(row->board), u"");
    }
    // Indices past the ninth row or below 0 give no row.
    EXPECT_EQ(lib.ClientGetSensorProperties(9), nullptr);
    EXPECT_EQ(lib.ClientGetSensorProperties(-1), nullptr);
}

TEST_F(SensorTableTest, RangeSensorTakesTheRangefinderTextsAndKeepsThemWhenTheyGo)
{
    RegKey module = Key("System\\Module\\0D7A_0227");
    ASSERT_EQ(module.SetString("Manufacturer", "Lumetra"), plat::ERROR_SUCCESS);
    ASSERT_EQ(module.SetString("Product", "LR-20"), plat::ERROR_SUCCESS);
    ASSERT_EQ(module.SetString("Serial Number", "SN0042"), plat::ERROR_SUCCESS);
    const SensorProperties* row = lib.ClientGetSensorProperties(SENSOR_RANGE);
    EXPECT_EQ(Text(row->vendor), u"Lumetra");
    EXPECT_EQ(Text(row->name), u"LR-20");
    EXPECT_EQ(Text(row->board), u"SN0042");

    // Deleting the module key does not blank the range row; the texts read earlier stay.
    ASSERT_EQ(plat::RegDeleteKey(HKEY_LOCAL_MACHINE, "System\\Module\\0D7A_0227"), plat::ERROR_SUCCESS);
    row = lib.ClientGetSensorProperties(SENSOR_RANGE);
    EXPECT_EQ(Text(row->vendor), u"Lumetra");
    EXPECT_EQ(Text(row->board), u"SN0042");
}

TEST_F(SensorTableTest, TextsThatFillTheirFieldStayTerminated)
{
    RegKey module = Key("System\\Module\\0D7A_0227");
    // 128 units fill the vendor field exactly; the row keeps the first 127 and its terminator, and
    // a 127-character product fits whole.
    const std::u16string full(128, u'M'); // 256 bytes without a terminator
    ASSERT_EQ(module.SetBinary("Manufacturer", full.data(), 256), plat::ERROR_SUCCESS);
    ASSERT_EQ(module.SetString("Product", std::string(127, 'P')), plat::ERROR_SUCCESS);
    const SensorProperties* row = lib.ClientGetSensorProperties(SENSOR_RANGE);
    EXPECT_EQ(Text(row->vendor), std::u16string(127, u'M'));
    EXPECT_EQ(Text(row->name), std::u16string(127, u'P'));
    EXPECT_EQ(Text(row->board), u""); // the range row keeps its board text when none can be read
}

TEST_F(SensorTableTest, OtherRowsShowTheBoardIdentification)
{
    RegKey cal = Key("System\\Receiver\\Cal");
    const struct {
        std::optional<std::string> brd;
        std::u16string expected;
    } cases[] = {
        {std::string("B7-rev3\0\x01", 9), u"B7-rev3"},
        {std::string("\xE9t\xE9", 3), u"\u00E9t\u00E9"},
        {std::string(16, 'x'), std::u16string(16, u'x')},
        {std::string(17, 'x'), u""}, // longer than the 16 bytes read
        {std::nullopt, u""},
    };
    for (const auto& c : cases) {
        if (c.brd)
            ASSERT_EQ(cal.SetBinary("Brd", c.brd->data(), static_cast<uint32_t>(c.brd->size())), plat::ERROR_SUCCESS);
        else
            ASSERT_EQ(cal.DeleteValue("Brd"), plat::ERROR_SUCCESS);
        EXPECT_EQ(Text(lib.ClientGetSensorProperties(SENSOR_GYROSCOPE)->board), c.expected);
    }
}

TEST_F(SensorTableTest, AvailabilityFollowsTheFactoryItemsAndTheRangefinder)
{
    // Going by the cases, both sensors need item 71 with bit 0 set and item 72 equal to 1; the
    // range sensor also needs the module's serial number.
    const struct {
        std::optional<uint32_t> fitted; // factory item 71
        std::optional<uint32_t> board;  // factory item 72
        bool serial;
        int32_t accelerometer;
        int32_t range;
    } cases[] = {
        {1, 1, true, 1, 1},
        {1, 1, false, 1, 0},
        {0x3, 1, true, 1, 1},
        {0x2, 1, true, 0, 0},
        {1, 2, true, 0, 0},
        {std::nullopt, 1, true, 0, 0},
        {1, std::nullopt, true, 0, 0},
    };
    for (const auto& c : cases) {
        (void)plat::RegDeleteKey(HKEY_LOCAL_MACHINE, plat::kFactoryDataKey);
        RegKey items = Key(plat::kFactoryDataKey);
        if (c.fitted) {
            ASSERT_EQ(items.SetBinary("71", &*c.fitted, 4), plat::ERROR_SUCCESS);
        }
        if (c.board) {
            ASSERT_EQ(items.SetBinary("72", &*c.board, 4), plat::ERROR_SUCCESS);
        }
        (void)plat::RegDeleteKey(HKEY_LOCAL_MACHINE, "System\\Module\\0D7A_0227");
        if (c.serial) {
            ASSERT_EQ(Key("System\\Module\\0D7A_0227").SetString("Serial Number", "SN1"), plat::ERROR_SUCCESS);
        }
        EXPECT_EQ(lib.ClientIsSensorAvailable(SENSOR_ACCELEROMETER), c.accelerometer);
        EXPECT_EQ(lib.ClientIsSensorAvailable(SENSOR_RANGE), c.range);
    }
}

} // namespace
} // namespace senslink::test

// The sensor board tables the module's boot monitor answers with: the default board's factory tables
// on a fresh data root (the records the sensor host takes for its board), each replaced by its file
// in the data root's devices, and a board without tables made of empty files.
#include "SensorEvents.h"

#include "Devices/BootableSkyModule.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using devices::BootableSkyModule;

namespace {

void WriteTableFile(const olixtest::TempDataRoot& root, uint8_t table, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(root.Path() / "devices");
    std::ofstream(root.Path() / "devices" / BootableSkyModule::BoardTableFile(table), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(BoardTables, TheDefaultBoardLeavesTheFactoryWithItsTables)
{
    olixtest::TempDataRoot root;
    EXPECT_FALSE(BootableSkyModule::BoardTable(1).empty());
    const std::vector<uint8_t> factory = BootableSkyModule::BoardTable(2);
    EXPECT_EQ(factory, olixtest::Bytes(olixtest::FactoryRecordFor(devices::SensorMotionScenario{})));
    const std::vector<uint8_t> alignment = BootableSkyModule::BoardTable(3);
    ASSERT_EQ(alignment.size(), 136u);
    float second[4];
    std::memcpy(second, alignment.data() + 21 * sizeof(float), sizeof second);
    EXPECT_EQ(std::vector<float>(second, second + 4), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_TRUE(BootableSkyModule::BoardTable(4).empty());
}

TEST(BoardTables, AFileTakesTheTablesPlaceAndEmptyFilesMakeABoardWithoutTables)
{
    olixtest::TempDataRoot root;
    WriteTableFile(root, 1, {'B', '7'});
    EXPECT_EQ(BootableSkyModule::BoardTable(1), (std::vector<uint8_t>{'B', '7'}));
    EXPECT_EQ(BootableSkyModule::BoardTable(2).size(), CalibrationRecord::kBytes);
    for (uint8_t table = 1; table <= BootableSkyModule::kBoardTables; ++table) {
        WriteTableFile(root, table, {});
        EXPECT_TRUE(BootableSkyModule::BoardTable(table).empty()) << int(table);
    }
}

} // namespace

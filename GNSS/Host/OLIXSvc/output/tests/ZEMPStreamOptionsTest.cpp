// The per-port options: defaults, periods, and "ZEMPStreamOpt" kept through the file writer.
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/tests/WriteCountingFiles.h"
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"
#include "Platform/PathMapper.h"
#include "ZEMPTestPorts.h"
#include "support/OptionFiles.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr const char* kOptionsPath = "\\Windows\\OLIXData\\RxState\\ZEMPStreamOpt";

const Bytes kDefaultRecord{0x12, 0x02, 0x03, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 1, 0, 0,
                           0, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};

TEST(ZEMPPortOptions, DefaultRecordAndFieldOrder)
{
    auto options = std::make_unique<ZEMPPortOptions>();
    options->Reset();
    uint8_t record[ZEMPPortOptions::kRecordSize];
    options->Encode(record);
    EXPECT_EQ(Bytes(record, record + sizeof record), kDefaultRecord);

    const Bytes distinct{1, 2, 3, 4, 5, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0, 1, 0x10, 0x11, 0x12,
                         0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21,
                         0x22, 0x23};
    std::copy(distinct.begin(), distinct.end(), record);
    options->Decode(record);
    EXPECT_EQ(options->measurementInterval, 0x09080706u);
    EXPECT_EQ(options->autoReportMask1, 0x0B0Au);
    EXPECT_EQ(options->autoReportMask2, 0x0D0Cu);
    EXPECT_EQ(options->periodMultiplier, 0x13121110u);
    EXPECT_EQ(options->positionPeriod, 0x17161514u);
    EXPECT_EQ(options->offsetMultiplier, 0x1B1A1918u);
    EXPECT_EQ(options->positionOffset, 0x1F1E1D1Cu);
    EXPECT_EQ(options->outputRate, 0x23222120u);
    uint8_t again[ZEMPPortOptions::kRecordSize];
    options->Encode(again);
    EXPECT_EQ(Bytes(again, again + sizeof again), distinct);

    record[13] = 0x80;
    record[14] = 0xFF;
    options->Decode(record);
    EXPECT_EQ(options->statisticsA, 1);
    EXPECT_EQ(options->statisticsB, 1) << "any non-zero switch byte reads as 1";
}

TEST(ZEMPPortOptions, PeriodAndOffsetFollowRateAndMultipliers)
{
    struct Case {
        uint32_t rate, period, offset, wantPeriod, wantOffset;
    };
    const Case cases[] = {{1, 1, 0, 1000, 0}, {5, 2, 1, 400, 200}, {3, 1, 1, 333, 333}, {10, 3, 2, 300, 200},
                          {7, 0, 0, 0, 0},    {0, 2, 1, 0, 0}};
    for (const Case& c : cases) {
        ZEMPPortOptions options;
        options.outputRate = c.rate;
        options.periodMultiplier = c.period;
        options.offsetMultiplier = c.offset;
        options.RecomputePeriods();
        EXPECT_EQ(options.positionPeriod, c.wantPeriod) << c.rate;
        EXPECT_EQ(options.positionOffset, c.wantOffset) << c.rate;
    }
}

class ZEMPStreamOptionsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plat::CreateFolder("\\Windows\\OLIXData\\RxState")); }

    // Builds the handler with a file manager, then lets the file writer finish what it queued.
    void StartAndSettle(uint32_t portCount, const std::function<void(CZEMPOutputHandler&)>& change = {})
    {
        ZEMPTestPorts ports(portCount);
        auto files = std::make_unique<CFileManager>();
        handler = std::make_unique<CZEMPOutputHandler>(&ports, files.get());
        if (change)
            change(*handler);
        files.reset();
    }
    Bytes FileBytes() { return olixtest::ReadDataFile(kOptionsPath); }
    static Bytes Record(const Bytes& data) { return olixtest::BinaryRecordBytes(data); }
    void WriteFile(const Bytes& bytes) { olixtest::WriteDataFile(kOptionsPath, bytes); }
    static Bytes Defaults(uint32_t ports)
    {
        Bytes data;
        for (uint32_t p = 0; p < ports; ++p)
            data.insert(data.end(), kDefaultRecord.begin(), kDefaultRecord.end());
        return data;
    }

    olixtest::TempDataRoot root;
    std::unique_ptr<CZEMPOutputHandler> handler;
};

TEST_F(ZEMPStreamOptionsTest, MissingFileGivesDefaultsWhichAreSaved)
{
    StartAndSettle(8);
    EXPECT_EQ(FileBytes(), Record(Defaults(8)));
}

TEST_F(ZEMPStreamOptionsTest, SavedOptionsComeBackByteExactWithoutASave)
{
    StartAndSettle(8, [](CZEMPOutputHandler& h) {
        ZEMPPortOptions& o = h.PortOptions(5);
        o.positionByte = 0x13;
        o.measurementMode = 3;
        o.measurementInterval = 250;
        o.autoReportMask2 = 0x0009;
        o.statisticsB = 1;
        o.outputRate = 5;
        o.periodMultiplier = 2;
        o.offsetMultiplier = 1;
        o.RecomputePeriods();
        EXPECT_EQ(h.SaveOptions(), 1u);
    });
    const Bytes saved = FileBytes();
    ASSERT_EQ(saved.size(), 6u + 8 * 35);
    EXPECT_EQ(Bytes(saved.begin() + 4 + 5 * 35, saved.begin() + 4 + 6 * 35),
              (Bytes{0x13, 0x02, 0x03, 0x00, 0x03, 0xFA, 0, 0, 0, 0, 0, 0x09, 0x00, 0x00, 0x01, 2, 0, 0, 0,
                     0x90, 0x01, 0, 0, 1, 0, 0, 0, 0xC8, 0, 0, 0, 5, 0, 0, 0}));

    const auto before = std::filesystem::last_write_time(*plat::MapPath(kOptionsPath));
    WriteFile(saved); // same bytes, older stamp is not needed: a save would rewrite the file
    std::filesystem::last_write_time(*plat::MapPath(kOptionsPath), before - std::chrono::hours(1));
    StartAndSettle(8);
    EXPECT_EQ(std::filesystem::last_write_time(*plat::MapPath(kOptionsPath)), before - std::chrono::hours(1))
        << "a file that was taken is not saved again";
    EXPECT_EQ(handler->PortOptions(5).measurementInterval, 250u);
    EXPECT_EQ(handler->PortOptions(5).positionPeriod, 400u);
    EXPECT_EQ(handler->PortOptions(5).autoReportMask2, 0x0009u);
    EXPECT_EQ(handler->PortOptions(4).positionByte, 0x12);
    EXPECT_EQ(FileBytes(), saved);
}

// A kill during a save leaves the old options or the new ones, never a cut file: a save writes a
// whole new file and renames it over the old one.
TEST_F(ZEMPStreamOptionsTest, ASaveReplacesTheFileWhole)
{
    StartAndSettle(8);
    const Bytes before = FileBytes();
    olixtest::LinkSecondName(kOptionsPath);
    StartAndSettle(8, [](CZEMPOutputHandler& h) {
        h.PortOptions(2).outputRate = 5;
        EXPECT_EQ(h.SaveOptions(), 1u);
    });
    EXPECT_NE(FileBytes(), before);
    EXPECT_EQ(FileBytes().size(), before.size());
    EXPECT_EQ(olixtest::SecondNameBytes(kOptionsPath), before) << "the old file was written over in place";
}

// A save (one follows every option request, queries too) writes the file only when it changes.
TEST_F(ZEMPStreamOptionsTest, ASaveOfUnchangedOptionsWritesNothing)
{
    ZEMPTestPorts ports(8);
    for (const bool fileKept : {false, true}) {
        auto files = std::make_unique<WriteCountingFiles>();
        handler = std::make_unique<CZEMPOutputHandler>(&ports, files.get());
        EXPECT_EQ(files->writes, fileKept ? 0 : 1) << "the defaults are written when no file was kept";
        files->writes = 0;
        EXPECT_EQ(handler->SaveOptions(), 1u);
        EXPECT_EQ(files->writes, 0);
        handler->PortOptions(2).outputRate = fileKept ? 2 : 5;
        EXPECT_EQ(handler->SaveOptions(), 1u);
        EXPECT_EQ(handler->SaveOptions(), 1u);
        EXPECT_EQ(files->writes, 1);
        handler.reset();
    }
}

TEST_F(ZEMPStreamOptionsTest, ShortLongOrDamagedFilesAreRefusedAndRewritten)
{
    Bytes changed = Defaults(8);
    changed[0] = 0x11;
    Bytes damaged = Record(changed);
    damaged.back() ^= 0x01; // wrong record sum
    const Bytes cases[] = {
        Record(Bytes(changed.begin(), changed.begin() + 34 * 8)),
        Record([&] { Bytes longer = changed; longer.resize(36 * 8, 0x11); return longer; }()),
        Record(Bytes(changed.begin(), changed.begin() + 35 * 8 - 1)),
        Bytes(changed.begin(), changed.end()), // the data without its record frame
        damaged,
        Bytes{55, 0},
        Bytes{},
    };
    for (const Bytes& file : cases) {
        WriteFile(file);
        StartAndSettle(8);
        EXPECT_EQ(handler->PortOptions(0).positionByte, 0x12) << "file of " << file.size() << " bytes";
        EXPECT_EQ(FileBytes(), Record(Defaults(8))) << "file of " << file.size() << " bytes";
    }
}

TEST_F(ZEMPStreamOptionsTest, ManyPortsKeepTheirOptions)
{
    StartAndSettle(20, [](CZEMPOutputHandler& h) {
        h.PortOptions(19).velocityByte = 0x01;
        h.SaveOptions();
    });
    StartAndSettle(20);
    EXPECT_EQ(handler->PortOptions(19).velocityByte, 0x01);
}

} // namespace

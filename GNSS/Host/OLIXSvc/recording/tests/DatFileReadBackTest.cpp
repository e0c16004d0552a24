// A file of one record of every type and subtype, encoded by the service, read back by the reader
// in dat_reader.py, which knows only the record tables: every body decodes to its own length and
// the chain of lengths ends exactly at the end of the file.
#include "DatGoldenRecords.h"

#include "Host/OLIXSvc/recording/DatRecord.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the Python reader on the saved file and returns its output lines and exit status.
dattest::CommandRun ReadBack(const std::filesystem::path& file)
{
    return dattest::RunCommand(std::string("/usr/bin/python3 ") + DAT_READER_SCRIPT + " " + file.string());
}

// Long types are labelled by type alone, the others as type/subtype, matching how the reader
// prints them.
std::string Label(const dattest::GoldenRecord& golden)
{
    return CDatRecord::IsLongType(golden.type) ? std::to_string(golden.type)
                                               : std::to_string(golden.type) + "/" + std::to_string(golden.subtype);
}

TEST(DatFileReadBack, EveryRecordDecodesToItsLengthAndTheChainEndsAtTheEnd)
{
    olixtest::TempDataRoot root;
    std::vector<size_t> starts;
    const auto bytes = dattest::EncodeGoldenFile(starts);
    const auto run = ReadBack(dattest::SaveFile(root.Path(), bytes));
    const auto& records = dattest::GoldenRecords();
    // One line per golden record, then a final line reporting the end offset.
    ASSERT_EQ(run.lines.size(), records.size() + 1);
    for (size_t i = 0; i < records.size(); ++i) {
        // Each line must begin with the record's start offset, its label and its total length,
        // which is the body size plus the 4 bytes before the body. The trailing space stops 10
        // from matching 100.
        std::string head = std::to_string(starts[i]) + " " + Label(records[i]) + " " +
            std::to_string(records[i].bodySize + 4) + " ";
        EXPECT_EQ(run.lines[i].rfind(head, 0), 0u) << records[i].name << ": " << run.lines[i];
    }
    // The chain of lengths must end at exactly the file size, with no bytes left over.
    EXPECT_EQ(run.lines.back(), "end " + std::to_string(bytes.size()));
    EXPECT_EQ(run.status, 0);
}

// Values that the reader finds where its tables put them.
TEST(DatFileReadBack, TheReaderFindsTheFilledValues)
{
    olixtest::TempDataRoot root;
    std::vector<size_t> starts;
    const auto run = ReadBack(dattest::SaveFile(root.Path(), dattest::EncodeGoldenFile(starts)));
    std::string all;
    for (const auto& line : run.lines)
        all += line + "\n";
    // Each fragment only has to appear somewhere in the output. Their order and the lines they
    // appear on are not checked.
    for (const char* expected : {
             "week=2345 mask=10 f=4 tail=1 j=001",
             "version=3 build=1234 month=11 day=30 year=2026 b=00000 c=00001 product=66 d=43",
             "tow=123456 flags=0x54 n=2 first=[1,2] second=[11,12]",
             "sats=[[5,'0xc0',45,-90,42.0],[7,'0xc1',0,0,0.0,38.0,1.25]]",
             "text=abc",
             "text=hello",
             "sat=17 b=-5 e=3 f=-100 first=1.5 last=0.125 flags=0x7ff7",
             "week=2345 tow=360000.0 n=1 flags=0x32 clock2=0.5 fix=3 clocks=[(2,0.75)] "
             "sats=[[9,2,1,-7,30,200,'0x4',[[1,2,450,'0x7'],[2,0,0,'0x83','0x2c']]]]",
             "version=2 slot=5 time_index=96 status_or=15 last=9.5",
             "version=4 values14=3.25 g=7 more3=-1.0 k=0.5 l=9",
             "fix_type=3 lat=47.5 up=-0.5 pdop=1.5 precise=0x3f800000 correction=(1,2,3,4) "
             "sats=[(3,0,3),(65,2,27)]",
             "angle=10 s1=2 s2=3",
             "version=2 week=2345 entries=[(345600.5,101325.0,123.5,1.0,2.0,1)]",
             "format=4 value1=258 value2=50595078 data=d30013",
             "n=2 entries=[(0,0,0.0,0.0,0.0,0.0),(3,0,0.0,0.0,0.0,7.5)]",
         })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\nin\n" << all;
}

TEST(DatFileReadBack, AFileCutInsideARecordEndsInAPartialRecord)
{
    olixtest::TempDataRoot root;
    std::vector<size_t> starts;
    auto bytes = dattest::EncodeGoldenFile(starts);
    // Dropping the last byte cuts inside the final record. The reader should report a partial
    // record at that record's start and exit with a non-zero status.
    bytes.resize(bytes.size() - 1);
    const auto run = ReadBack(dattest::SaveFile(root.Path(), bytes));
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "partial " + std::to_string(starts.back()));
    EXPECT_NE(run.status, 0);
}

} // namespace

// olix-dat over a file of every record type: one line per record with its main fields, and the
// place where a cut file ends in a partial record.
#include "DatGoldenRecords.h"

#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the built tool at OLIX_DAT_TOOL on the file and returns the output lines and exit status
// that dattest::RunCommand collects.
dattest::CommandRun List(const std::filesystem::path& file)
{
    return dattest::RunCommand(std::string(OLIX_DAT_TOOL) + " " + file.string());
}

TEST(OlixDat, ListsEveryRecordWithItsMainFields)
{
    // The root only provides a private directory for the file; the tool itself takes no root.
    olixtest::TempDataRoot root;
    std::vector<size_t> starts;
    const auto bytes = dattest::EncodeGoldenFile(starts);
    const auto run = List(dattest::SaveFile(root.Path(), bytes));
    const size_t count = dattest::GoldenRecords().size();
    // One line per golden record, plus the closing summary line.
    ASSERT_EQ(run.lines.size(), count + 1);
    EXPECT_EQ(run.lines.back(), std::to_string(count) + " records, the file ends after the last whole record");
    EXPECT_EQ(run.status, 0);

    std::string all;
    for (const auto& line : run.lines)
        all += line + "\n";
    // Each expected line is matched as a substring of the joined output. The trailing newline
    // makes the match end at a line end, and the leading spaces come from the %8zu offset and the
    // %-6s label.
    for (const char* expected : {
             "       0  0/3       82\n",
             "     180  5/1       65  week 2345, mask angle 10 deg\n",
             "     245  5/2       64  module 3 build 1234, firmware 2026-11-30, product 66\n",
             "     521  11/1      86  lat 45.0000000 lon 0.0000000 deg, height 0.00 m, tow 123456 ms, flags 0x54, 2 sats\n",
             "     799  17       141  time 1000 ms, clock 0.500000 ms, 2 entries\n",
             "    1327  27       103  week 2345, tow 360000 ms, 1 sats, 2 signals\n",
             "    1430  28/0     139  version 2, slot 5\n",
             "    1757  29       138  week 2345, tow 360000000 ms, fix type 3, lat 47.5000000 lon 0.0000000 deg, "
             "height 0.00 m, 2 sats\n",
             "    1922  34/0      33  not decoded (written only)\n",
             "    1984  98/0      14  format 4, 3 data bytes\n",
         })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "in\n" << all;
}

TEST(OlixDat, SaysWhereAFileEndsInAPartialRecord)
{
    olixtest::TempDataRoot root;
    std::vector<size_t> starts;
    const auto whole = dattest::EncodeGoldenFile(starts);
    // The last record is taken to run from its start to the end of the encoded file.
    const size_t last = starts.back();
    const size_t lastLength = whole.size() - last;
    struct Case {
        size_t cut;
        std::string ending;
    };
    const Case cases[] = {
        {whole.size() - 1, "partial record at offset " + std::to_string(last) + ": " + std::to_string(lastLength - 1) +
                               " of " + std::to_string(lastLength) + " bytes"},
        {last + 2, "partial record at offset " + std::to_string(last) + ": 2 of 4 header bytes"},
    };
    for (const Case& c : cases) {
        const auto run = List(dattest::SaveFile(root.Path(), {whole.begin(), whole.begin() + c.cut}));
        // Each cut keeps every record but the last, and the ending line takes its place, so the
        // line count equals the record count.
        ASSERT_EQ(run.lines.size(), dattest::GoldenRecords().size()) << c.cut;
        EXPECT_EQ(run.lines.back(), c.ending);
        EXPECT_EQ(run.status, 1);
    }
}

TEST(OlixDat, StopsAtAHeaderThatCannotFrameARecord)
{
    olixtest::TempDataRoot root;
    // A six-byte file whose header ParseHeader rejects, so no record line precedes the ending
    // line.
    const auto run = List(dattest::SaveFile(root.Path(), {'t', 2, 0, 19, 0, 0}));
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0], "damaged header at offset 0: length 2");
    EXPECT_EQ(run.status, 1);
}

} // namespace

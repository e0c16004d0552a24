// olix-frames on a ".olx" file that the service's record file writer saved: every packet listed,
// and with --fields every field of each payload by name.
#include "Host/OLIXSvc/comms/OLIXRecordFile.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/FixPackets.h"
#include "Host/OLIXSvc/module-protocol/MeasurementPacket.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"

#include "Devices/VirtualModule.h"
#include "LogTestSupport.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::string Listing(const std::filesystem::path& file, const char* options)
{
    // Runs the tool binary through the shell with the file in single quotes and standard error
    // thrown away, so only the listing is compared.
    return logtest::Run(std::string(OLIX_FRAMES_TOOL) + " " + options + " '" + file.string() + "' 2>/dev/null");
}

bool Holds(const std::string& text, const std::string& line)
{
    // The expected text must end at a line end, so "    latitude = 0.5" does not match "
    // latitude = 0.55".
    return text.find(line + "\n") != std::string::npos;
}

class RecordFileListing : public ::testing::Test {
protected:
    // A fix, a measurement, a configuration and an almanac, saved in that order.
    void SetUp() override
    {
        auto fix = std::make_unique<CFixPacket>();
        // The values set below are exact in binary (0.5, 2.5, 13.5, 0.25, 0.125), so the printer's
        // %.17g or %.9g gives them in their short form.
        fix->SetSubId(1);
        fix->GetRecord().latitude = 0.5;
        fix->GetRecord().gpsWeek = 2300;
        fix->GetRecord().positionCovariance[1] = 2.5f;
        auto measurement = std::make_unique<CMeasurementPacket>();
        measurement->SetSubId(1);
        measurement->GetRecord().clockEntryCount = 2;
        measurement->GetRecord().clockEntries[1].term = 13.5;
        auto config = std::make_unique<CConfigPacket>();
        config->SetSubId(1);
        config->GetRecord().elevationMask = 0.25f;
        auto almanac = std::make_unique<CAlmanacPacket>();
        // The almanac keeps sub-ID 0, which the listing expects as "  5  0 ".
        almanac->GetRecord().satelliteNumber = 5;
        almanac->GetRecord().kepler.eccentricity = 0.125f;

        auto manager = std::make_unique<CFileManager>();
        // The record file opened at "\\" lands directly under the temporary data root, where
        // m_file looks.
        auto* out = static_cast<COLIXRecordFile*>(manager->CreateFile(eFileModuleFramesWrite));
        ASSERT_TRUE(out && out->Open("\\", "epoch.olx"));
        for (const COLIXPacketBase* packet :
            {static_cast<COLIXPacketBase*>(fix.get()), static_cast<COLIXPacketBase*>(measurement.get()),
                static_cast<COLIXPacketBase*>(config.get()), static_cast<COLIXPacketBase*>(almanac.get())})
            ASSERT_TRUE(out->WriteRecord(*packet));
        // Closing writes everything out before a test runs the tool on the file.
        manager->CloseAll();
    }

    olixtest::TempDataRoot m_root;
    // Declared after m_root, so the root exists when this path is built.
    std::filesystem::path m_file = m_root.Path() / "epoch.olx";
};

TEST_F(RecordFileListing, ListsOneLinePerPacket)
{
    const std::string listing = Listing(m_file, "");
    // Each line prints id and sub-ID as "%3u %2u ", in the order saved: fix 3/1, measurement 4/1,
    // configuration 19/1, almanac 5/0.
    const char* const starts[] = {"  3  1 ", "  4  1 ", " 19  1 ", "  5  0 "};
    // Starts at the header's line end; each step moves to the end of the next line.
    size_t at = listing.find('\n');
    for (const char* start : starts) {
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(listing.compare(at + 1, std::strlen(start), start), 0) << listing;
        EXPECT_EQ(listing.find("not decoded"), std::string::npos) << listing;
        at = listing.find('\n', at + 1);
    }
    // After the fourth packet line, no further line end may follow.
    EXPECT_EQ(listing.find('\n', at + 1), std::string::npos) << "header and four lines only:\n" << listing;
}

TEST_F(RecordFileListing, FieldsPrintsEveryFieldByName)
{
    const std::string listing = Listing(m_file, "--fields");
    // positionCovariance[1] = 2.5 leaves two of six values used, giving "0 2.5" and "0 x4".
    // clockEntries prints its two used entries by index and sums up [2..4]. An all-zero number
    // array still gets a line of its own.
    const char* const lines[] = {
        "    latitude = 0.5",
        "    gpsWeek = 2300",
        "    positionCovariance = [0 2.5, 0 x4]",
        "    clockEntryCount = 2",
        "    clockEntries[1].term = 13.5",
        "    clockEntries[2..4]: zero",
        "    elevationMask = 0.25",
        "    satelliteNumber = 5",
        "    kepler.eccentricity = 0.125",
        "    glonass.values2 = [0 x8]",
    };
    for (const char* line : lines)
        EXPECT_TRUE(Holds(listing, line)) << line << "\n" << listing;
    // Comparing line positions shows the fix's fields come before the measurement's, and the
    // configuration's before the almanac's.
    EXPECT_LT(listing.find("    latitude = "), listing.find("    clockEntryCount = ")) << "fields below their packet";
    EXPECT_LT(listing.find("    elevationMask = "), listing.find("    kepler.eccentricity = "));
}

// The virtual module's tracking scenario recorded as a module would have sent it (an ".olx" file
// is the frames as they travel): every frame is listed and decoded.
TEST(ScenarioListing, EveryFrameOfTheVirtualModuleIsDecoded)
{
    olixtest::TempDataRoot root;
    const std::filesystem::path file = root.Path() / "scenario.olx";
    size_t frames = 0;
    {
        std::ofstream out(file, std::ios::binary);
        // Frames are written back to back with nothing between them, as they travel.
        for (const auto& epoch : devices::ModuleScenario::Tracking().epochs)
            for (const devices::FrameBytes& frame : epoch) {
                out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
                ++frames;
            }
    }
    const std::string listing = Listing(file, "");
    // Expects one line per frame plus the header.
    EXPECT_EQ(static_cast<size_t>(std::count(listing.begin(), listing.end(), '\n')), frames + 1) << listing;
    EXPECT_EQ(listing.find("not decoded"), std::string::npos) << listing;
    // A leading line end anchors each id and sub-ID to the start of a line.
    for (const char* start : {"  2  0 ", "  3  1 ", "  4  1 ", "  6  0 ", " 14  0 ", " 18  0 ", " 19  1 "})
        EXPECT_NE(listing.find(std::string("\n") + start), std::string::npos) << start << "\n" << listing;
}

} // namespace

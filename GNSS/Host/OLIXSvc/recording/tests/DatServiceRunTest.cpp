// The service run as another program runs it, on the virtual module's sky, with the automatic ".dat"
// file on: the file reads back whole with the independent reader and holds the sky's epochs; a
// service killed while recording leaves a file that reads back up to at most one partial record.
#include "DatGoldenRecords.h"

#include "../../../../Platform/tests/ChildProcess.h"
#include "Platform/Event.h"
#include "Platform/MessageQueue.h"
#include "Platform/Registry.h"
#include "support/ServiceStatus.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DatServiceRun : public testing::Test {
protected:
    void SetUp() override
    {
        const fs::path data = m_root.Path() / "Windows" / "OLIXData";
        fs::create_directories(data);
        std::ofstream(data / "Config.txt") << "AUTO_LOG_DAT_FILE = 1\n";
        fs::create_directories(m_root.Path() / "devices");
        std::ofstream(m_root.Path() / "devices" / "sky.txt") << "start 2300 100000\nplace 46.5 7.25 600\nsystems GPS GLONASS\n";
        plat::RegKey key;
        ASSERT_EQ(key.Create(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
        ASSERT_EQ(key.SetString("Svc", SERVICE_LIBRARY), plat::ERROR_SUCCESS);
    }

    // Starts the service and asks for a run, as a client of the service's message queue does.
    void StartRunning(olixtest::ChildProcess& host)
    {
        ASSERT_TRUE(host.Started());
        plat::Handle queue;
        ASSERT_TRUE(olixtest::WaitFor([&] { return (queue = plat::OpenNamedMsgQueue("VQM:MSGQUEUE", false)) != nullptr; }, 60s));
        const uint8_t initialise[2] = {1, 0};
        ASSERT_TRUE(plat::WriteMsgQueue(queue, initialise, 2, 0, 0));
        ASSERT_TRUE(olixtest::WaitFor([] { return olixtest::ServiceStatusIs(olixtest::kServiceStatusOff); }, 60s));
        const uint8_t run[2] = {2, 0};
        ASSERT_TRUE(plat::WriteMsgQueue(queue, run, 2, 0, 0));
    }

    // The recording's file, once there is exactly one.
    fs::path DatFile()
    {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_root.Path() / "Windows" / "OLIXData" / "Dat", error))
            files.push_back(entry.path());
        return files.size() == 1 ? files[0] : fs::path();
    }

    // The reader's lines of a file, by record label; its last line apart.
    static std::map<std::string, std::vector<std::string>> ByLabel(const dattest::CommandRun& run)
    {
        std::map<std::string, std::vector<std::string>> records;
        for (size_t i = 0; i + 1 < run.lines.size(); ++i) {
            const std::string& line = run.lines[i];
            const size_t label = line.find(' ') + 1;
            records[line.substr(label, line.find(' ', label) - label)].push_back(line);
        }
        return records;
    }

    // The value of `name=` in a reader's line.
    static std::string Field(const std::string& line, const std::string& name)
    {
        const size_t at = line.find(" " + name + "=");
        if (at == std::string::npos)
            return "";
        const size_t start = at + name.size() + 2;
        return line.substr(start, line.find(' ', start) - start);
    }

    static dattest::CommandRun ReadBack(const fs::path& file)
    {
        return dattest::RunCommand(std::string("/usr/bin/python3 ") + DAT_READER_SCRIPT + " " + file.string());
    }

    // Waits until the file holds at least `epochs` measurement records, whole.
    bool WaitForEpochs(size_t epochs)
    {
        return olixtest::WaitFor([&] {
            const fs::path file = DatFile();
            return !file.empty() && ByLabel(ReadBack(file))["27"].size() >= epochs;
        }, 120s);
    }

    olixtest::TempDataRoot m_root;
};

TEST_F(DatServiceRun, AutomaticFileReadsBackWholeWithTheSkysEpochs)
{
    olixtest::ChildProcess host({RXLAUNCH});
    StartRunning(host);
    ASSERT_TRUE(WaitForEpochs(3));
    plat::Handle quit = plat::OpenEvent("Rxlaunch:QuitEvent");
    ASSERT_TRUE(quit != nullptr);
    ASSERT_TRUE(plat::SetEvent(quit));
    ASSERT_EQ(host.Wait(60), 0);

    const fs::path file = DatFile();
    const auto run = ReadBack(file);
    ASSERT_EQ(run.status, 0) << run.lines.back();
    EXPECT_EQ(run.lines.back(), "end " + std::to_string(fs::file_size(file)));
    auto records = ByLabel(run);
    EXPECT_EQ(run.lines[0].rfind("0 5/2 ", 0), 0u) << "the file starts with the versions: " << run.lines[0];
    EXPECT_EQ(records["5/1"].size(), 1u);
    EXPECT_EQ(records.count("17"), 0u) << "off by default";
    EXPECT_EQ(records.count("11/1"), 0u) << "off by default";
    ASSERT_GE(records["29"].size(), 2u);
    for (const std::string& line : records["29"]) {
        EXPECT_EQ(Field(line, "week"), "2300") << line;
        EXPECT_NEAR(std::stod(Field(line, "lat")), 46.5, 1e-6) << line;
        EXPECT_NE(Field(line, "n"), "0") << line;
    }
    // Each satellite of a measurement record: number, system, 2 bits, channel, elevation, azimuth,
    // flags, then its signals.
    const std::regex satellite(R"(\[(\d+),(\d+),\d+,-?\d+,\d+,\d+,'0x[0-9a-f]+',\[)");
    std::set<std::string> systems;
    for (const std::string& line : records["27"]) {
        EXPECT_EQ(Field(line, "week"), "2300") << line;
        const std::string sats = Field(line, "sats");
        size_t count = 0;
        for (auto it = std::sregex_iterator(sats.begin(), sats.end(), satellite); it != std::sregex_iterator(); ++it, ++count)
            systems.insert((*it)[2]);
        EXPECT_EQ(std::to_string(count), Field(line, "n")) << line;
        EXPECT_GT(count, 3u) << line;
    }
    EXPECT_EQ(systems, (std::set<std::string>{"0", "2"})) << "the scenario's GPS and GLONASS satellites";
}

TEST_F(DatServiceRun, KilledWhileRecordingLeavesAFileReadableToItsLastWholeRecord)
{
    olixtest::ChildProcess host({RXLAUNCH});
    StartRunning(host);
    ASSERT_TRUE(WaitForEpochs(2));
    host.Kill();
    (void)host.Wait(60);

    const fs::path file = DatFile();
    const auto run = ReadBack(file);
    const std::string& last = run.lines.back();
    // Whole, or cut inside its last record; never damaged.
    EXPECT_TRUE(last.rfind("end ", 0) == 0 || last.rfind("partial ", 0) == 0) << last;
    EXPECT_GE(ByLabel(run)["27"].size(), 2u);
    const auto listing = dattest::RunCommand(std::string(OLIX_DAT_TOOL) + " " + file.string());
    if (last.rfind("partial ", 0) == 0) {
        EXPECT_EQ(listing.status, 1);
        EXPECT_EQ(listing.lines.back().rfind("partial record at offset " + last.substr(8) + ": ", 0), 0u)
            << listing.lines.back();
    } else {
        EXPECT_EQ(listing.status, 0) << listing.lines.back();
    }
}

} // namespace

// Rxlaunch as another program runs it: one copy per data root, the library from the registry, the
// service stopped by the quit event with every thread closing.
#include "support/TempDataRoot.h"

#include "../../../Platform/tests/ChildProcess.h"
#include "Eventually.h"
#include "Platform/Event.h"
#include "Platform/MessageQueue.h"
#include "Platform/Registry.h"
#include "Platform/Wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace {

using rxlaunchtest::Eventually;

// Each test builds its own m_root, so values written to the registry there do not carry from one
// test to the next.
class Rxlaunch : public testing::Test {
protected:
    // Writes the value that Rxlaunch reads as its library path. A failed ASSERT here returns only
    // from this helper, and the test goes on.
    void SetLibrary(const std::string& path)
    {
        plat::RegKey key;
        ASSERT_EQ(key.Create(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), plat::ERROR_SUCCESS);
        ASSERT_EQ(key.SetString("Svc", path), plat::ERROR_SUCCESS);
    }
    // Joins every file whose name starts with "Log_", at any depth under Windows; rfind from 0 is
    // a prefix test.
    std::string MainLog()
    {
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root.Path() / "Windows"))
            if (entry.path().filename().string().rfind("Log_", 0) == 0) {
                std::ifstream file(entry.path());
                text += std::string(std::istreambuf_iterator<char>(file), {});
            }
        return text;
    }

    olixtest::TempDataRoot m_root;
};

TEST_F(Rxlaunch, WithoutALibraryPathItEndsAtOnce)
{
    EXPECT_EQ(olixtest::RunChild({RXLAUNCH}), 2);
    // 600 bytes plus the terminator exceed the 520-byte buffer, so Rxlaunch finds no path.
    SetLibrary(std::string(600, 'x'));
    EXPECT_EQ(olixtest::RunChild({RXLAUNCH}), 2) << "a path that does not fit counts as none";
}

TEST_F(Rxlaunch, ALibraryWithoutTheEntryPointsIsNotStarted)
{
    SetLibrary(LIBRARY_WITHOUT_ENTRY_POINTS);
    EXPECT_EQ(olixtest::RunChild({RXLAUNCH}), 3);
    // A path to no file fails at load, which gives the same exit code as missing entry points.
    SetLibrary((m_root.Path() / "missing.so").string());
    EXPECT_EQ(olixtest::RunChild({RXLAUNCH}), 3);
}

TEST_F(Rxlaunch, RunsTheServiceUntilTheQuitEventAndAllowsOneCopy)
{
    std::filesystem::create_directories(m_root.Path() / "Windows" / "OLIXData");
    // Turns on writing the log file, which the checks at the end read.
    std::ofstream(m_root.Path() / "Windows" / "OLIXData" / "Config.txt") << "LOG_FILE_ENABLE = 1\n";
    SetLibrary(SERVICE_LIBRARY);
    olixtest::ChildProcess host({RXLAUNCH});
    ASSERT_TRUE(host.Started());
    plat::Handle queue;
    // The queue exists only after the service has started, so the test polls for it instead of
    // waiting a fixed time.
    ASSERT_TRUE(Eventually([&] { return (queue = plat::OpenNamedMsgQueue("VQM:MSGQUEUE", false)) != nullptr; }));
    const uint8_t initialise[2] = {1, 0};
    ASSERT_TRUE(plat::WriteMsgQueue(queue, initialise, 2, 0, 0));
    // The sensor board host takes the initial-off signal and records its calibration folder then.
    EXPECT_TRUE(Eventually([] {
        plat::RegKey cal;
        std::string folder;
        return cal.Open(plat::HKEY_LOCAL_MACHINE, "System\\Receiver\\Cal") == plat::ERROR_SUCCESS &&
               cal.GetString("CalStorePath", folder) == plat::ERROR_SUCCESS;
    }));

    // The first copy still holds the mutex; Ended staying false shows that the second copy's exit
    // left the first running.
    EXPECT_EQ(olixtest::RunChild({RXLAUNCH}), 1) << "a second copy ends at once";
    EXPECT_FALSE(host.Ended());

    plat::Handle quit;
    // Rxlaunch creates the event only after KRV_Init returns, so the test polls until it can be
    // opened before setting it.
    ASSERT_TRUE(Eventually([&] { return (quit = plat::OpenEvent("Rxlaunch:QuitEvent")) != nullptr; }));
    ASSERT_TRUE(plat::SetEvent(quit));
    // Exit 0 shows that KRV_Deinit was reached and that RunService returned normally after the
    // event was set.
    EXPECT_EQ(host.Wait(60), 0);
    const std::string log = MainLog();
    for (const char* thread : {"PellowServiceMonitor", "SensorHost", "LaserHost"})
        EXPECT_NE(log.find(std::string("Thread \"") + thread + "\" closing."), std::string::npos) << thread;
    EXPECT_EQ(log.find("terminated"), std::string::npos);
    EXPECT_NE(log.find("SM:eUninitialized->eOff"), std::string::npos);
}

} // namespace

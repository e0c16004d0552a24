// Clients on serial lines (pc/COM6 at 115200 and pc/COM7 at 38400 baud through devices.txt) that
// ask for far more than their lines carry and read none of it, or write without end: a quit still
// ends in its usual waits, and no second copy of the service starts while the lines still run.
#include "ServiceProcess.h"
#include "ZEMPClient.h"

#include "Platform/LastError.h"
#include "Platform/Mutex.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace e2etest;
using namespace std::chrono;
namespace fs = std::filesystem;

// 120 satellite status requests: 3,840 reports, far more than a line's output holds.
std::string SatelliteStatusBatch()
{
    std::string batch;
    for (int i = 0; i < 120; ++i)
        batch += ZEMPRequest(0x3B, {0, 0});
    return batch;
}

// Sends the output rate query until the port sends anything: a port takes requests only from when
// the running receiver has opened it.
bool Answers(porttest::PtyClient& client)
{
    const auto deadline = steady_clock::now() + seconds(60);
    while (steady_clock::now() < deadline)
        if (client.Write(ZEMPRequest(0x7C00, {}), 1000) && !client.Read(1, 1000).empty())
            return true;
    return false;
}

// The service's standard error (where the serial threads' debug lines go) into a file, for the
// service started while it lives; the test's own comes back afterwards.
class ServiceStderr {
public:
    explicit ServiceStderr(const fs::path& file)
        : m_file(file), m_saved(::dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        if (std::FILE* out = std::fopen(file.c_str(), "w")) {
            ::dup2(::fileno(out), STDERR_FILENO);
            std::fclose(out);
        }
    }
    ~ServiceStderr() { Restore(); }
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    std::string Text() const
    {
        std::ifstream in(m_file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    fs::path m_file;
    int m_saved;
};

// A device on the outside end of a line that writes into it without end, as a base station or a
// replayed log does, until it is stopped or the line takes nothing for a second.
class EndlessDevice {
public:
    explicit EndlessDevice(const fs::path& link) : m_line(link), m_thread([this] { Run(); }) {}
    ~EndlessDevice() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    size_t Written() const { return m_written; }

private:
    void Run()
    {
        const std::string bytes(1024, '\0');
        while (!m_stop && m_line.Write(bytes, 1000))
            m_written += bytes.size();
    }

    porttest::PtyClient m_line;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_written{0};
    std::thread m_thread;
};

// Whether the single-copy guard of the service's data root is free: a second copy would start.
bool SecondCopyCouldStart()
{
    const plat::Handle guard = plat::CreateMutex(false, "Rxlaunch:AppMutexName");
    return guard && plat::GetLastError() != plat::ERROR_ALREADY_EXISTS;
}

class SilentSerialClients : public testing::Test {
protected:
    void SetUp() override
    {
        ConfigureSerialClientLines(root.Path(), "e115K", "e38400");
        service = std::make_unique<ServiceProcess>(root.Path(), "", kMovingSky);
        const bool started = service->StartReceiver();
        stderrOfService.Restore();
        ASSERT_TRUE(started);
        ASSERT_TRUE(service->WaitForFix()) << service->Log(); // the client ports are open
    }

    olixtest::TempDataRoot root;
    ServiceStderr stderrOfService{root.Path() / "service-stderr.txt"};
    std::unique_ptr<ServiceProcess> service;
};

// Clients on both lines send the batch and read nothing; the quit then ends every serial thread in
// its usual waits, none is given up.
TEST_F(SilentSerialClients, AQuitEndsEveryLinesThreadsWhileTheirClientsReadNothing)
{
    porttest::PtyClient fast(root.Path() / "pc" / "COM6"), slow(root.Path() / "pc" / "COM7");
    ASSERT_TRUE(Answers(fast) && Answers(slow)) << service->Log();
    ASSERT_TRUE(fast.Write(SatelliteStatusBatch()));
    ASSERT_TRUE(slow.Write(SatelliteStatusBatch()));
    // Each line's output is full: it drops the copies of the other's reports.
    ASSERT_TRUE(service->WaitForLog(" copies meant for every port")) << service->Log();

    EXPECT_TRUE(service->Quit());
    const std::string debug = stderrOfService.Text();
    EXPECT_NE(debug.find("CSerialHandler::Close"), std::string::npos) << "the lines were closed";
    EXPECT_EQ(debug.find("terminated."), std::string::npos) << debug;
    EXPECT_EQ(service->CountInLog("terminated."), 0u) << service->Log();
}

// A device writes into the 38400 line without end: the quit ends the process in its usual few
// seconds all the same (the bound is generous), and the guard against a second copy is held until
// the line is gone with its outside end.
TEST_F(SilentSerialClients, AQuitEndsTheProcessWhileADeviceWritesIntoALineWithoutEnd)
{
    const fs::path link = root.Path() / "pc" / "COM7";
    EndlessDevice device(link);
    ASSERT_TRUE(olixtest::WaitFor([&] { return device.Written() > 0; }, seconds(60)));

    std::atomic<bool> quitOver{false};
    bool guardFree = false, lineOutlivedGuard = false;
    std::thread watcher([&] {
        while (!quitOver && !guardFree)
            if ((guardFree = SecondCopyCouldStart()))
                lineOutlivedGuard = fs::is_symlink(link);
            else
                std::this_thread::sleep_for(milliseconds(5));
    });
    EXPECT_TRUE(service->Quit(25));
    quitOver = true;
    watcher.join();
    device.Stop();
    EXPECT_FALSE(lineOutlivedGuard) << "a second copy could start while the line still ran";
    EXPECT_FALSE(fs::is_symlink(link)) << "the line went with the process";
}

} // namespace

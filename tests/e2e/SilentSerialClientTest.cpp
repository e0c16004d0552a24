// Clients on serial lines (pc/COM6 at 115200 and pc/COM7 at 38400 baud through devices.txt) that
// ask for far more than their lines carry and read none of it: a quit still ends in its usual waits.
#include "ServiceProcess.h"
#include "ZEMPClient.h"

#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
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

} // namespace

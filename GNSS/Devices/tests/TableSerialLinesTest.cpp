// The lines of the device table as a program on their outside end sees them: the outside end stays
// while the service closes and opens the port end again, and a link that a killed run left at its
// place is replaced, never followed.
#include "Devices/TableSerialLines.h"
#include "Host/OLIXSvc/comms/tests/PtyClient.h"
#include "Platform/Device.h"
#include "Platform/SerialComm.h"
#include "support/TempDataRoot.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Bytes the port end reads within a generous deadline.
std::string ReadPort(plat::Device& port, size_t count)
{
    plat::COMMTIMEOUTS timeouts;
    timeouts.ReadTotalTimeoutConstant = 10000;
    EXPECT_TRUE(plat::SetCommTimeouts(&port, &timeouts));
    std::string bytes(count, '\0');
    const int32_t n = port.Read(bytes.data(), static_cast<uint32_t>(count));
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

// Bytes go both ways between the port end and a program on the outside end.
void ExpectCarried(plat::Device& port, porttest::PtyClient& outside)
{
    ASSERT_TRUE(outside.Write("ping"));
    EXPECT_EQ(ReadPort(port, 4), "ping");
    ASSERT_EQ(port.Write("pong", 4), 4);
    EXPECT_EQ(outside.Read(4), "pong");
}

class TableSerialLinesTest : public testing::Test {
protected:
    void SetUp() override { devices::TableSerialLines::Register(); }
    void TearDown() override { plat::RegisterLineFactory(nullptr); }

    olixtest::TempDataRoot root;
};

TEST_F(TableSerialLinesTest, TheOutsideEndOutlivesACloseAndOpenOfThePort)
{
    std::ofstream(root.Path() / "devices.txt") << "COM6: line pc/COM6\n";
    auto port = plat::OpenDevice("COM6:");
    ASSERT_TRUE(port);
    const fs::path link = root.Path() / "pc" / "COM6";
    const fs::path terminal = fs::read_symlink(link);
    porttest::PtyClient outside(link);
    ASSERT_TRUE(outside.IsOpen());
    ExpectCarried(*port, outside);

    port.reset(); // as the service closes its client ports when the receiver restarts
    port = plat::OpenDevice("COM6:");
    ASSERT_TRUE(port);
    EXPECT_EQ(fs::read_symlink(link), terminal);
    ExpectCarried(*port, outside);
}

// A run killed with its lines open leaves their links behind, naming terminals that are gone; a link
// there may name anything, and it is the line's own to replace.
TEST_F(TableSerialLinesTest, ALinkLeftAtTheOutsideEndIsReplacedNeverFollowed)
{
    const fs::path outsideFile = fs::temp_directory_path() / ("olix-line-target-" + std::to_string(::getpid()));
    std::ofstream(outsideFile) << "kept";
    fs::create_directories(root.Path() / "pc");
    fs::create_symlink("/dev/pts/987654", root.Path() / "pc" / "COM6");
    fs::create_symlink(outsideFile, root.Path() / "pc" / "COM7");
    std::ofstream(root.Path() / "devices.txt") << "COM6: line pc/COM6\nCOM7: line pc/COM7\n";
    for (const char* name : {"COM6", "COM7"}) {
        SCOPED_TRACE(name);
        auto port = plat::OpenDevice(std::string(name) + ":");
        ASSERT_TRUE(port);
        const fs::path link = root.Path() / "pc" / name;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_character_file(fs::read_symlink(link)));
        porttest::PtyClient outside(link);
        ASSERT_TRUE(outside.IsOpen());
        ExpectCarried(*port, outside);
    }
    std::ifstream in(outsideFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    fs::remove(outsideFile);
}

} // namespace

// The board driver "VQM1:" as the service opens it: the controls it serves, what it records, and the
// client links it leaves under the data root.
#include "Devices/BoardDriver.h"
#include "Devices/VirtualSerialLine.h"
#include "Platform/Device.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using devices::BoardDriver;
namespace fs = std::filesystem;

bool IsLink(const fs::path& path)
{
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

TEST(BoardDriver, ServesControlsWithoutACountAndRecordsOnlyWhenAsked)
{
    olixtest::TempDataRoot root;
    BoardDriver::Register();
    auto device = plat::OpenDevice("VQM1:");
    ASSERT_TRUE(device);
    auto driver = BoardDriver::Instance();
    uint32_t word = 0;
    uint8_t bytes[4] = {'a', 'b', 'c', 0};
    const uint32_t purgeAll = 0x0F;
    struct Call {
        uint32_t code;
        const void* in;
        uint32_t inSize;
        void* out;
        uint32_t outSize;
    } calls[] = {
        {0xF00C3410, nullptr, 0, &word, 4},     // COM3 count
        {0xF00C3408, nullptr, 0, bytes, 2},     // COM3 read
        {0xF00C3434, nullptr, 0, &word, 4},     // COM2 free space
        {0xF00C3424, bytes, 3, &word, 4},       // COM2 write
        {0xF00C342C, &purgeAll, 4, nullptr, 0}, // COM2 purge
    };
    for (const Call& c : calls) {
        EXPECT_TRUE(plat::DeviceIoControl(device.get(), c.code, c.in, c.inSize, c.out, c.outSize, nullptr))
            << std::hex << c.code;
    }
    EXPECT_TRUE(driver->Calls().empty());

    driver->RecordCalls();
    EXPECT_TRUE(plat::DeviceIoControl(device.get(), 0xF00C3434, nullptr, 0, &word, 4, nullptr));
    EXPECT_EQ(driver->Calls(), (std::vector<BoardDriver::ControlCall>{{0xF00C3434, 0, 4}}));
}

// A link left behind names a terminal number that the kernel gives to the next program that asks:
// the driver replaces whatever it finds and takes its links with it.
TEST(BoardDriver, ClientLinksLiveExactlyAsLongAsTheDriver)
{
    olixtest::TempDataRoot root;
    fs::create_directories(root.Path() / "vqm");
    fs::create_symlink(root.Path() / "stale-terminal", BoardDriver::ClientPath(1));
    auto driver = BoardDriver::Instance();
    ASSERT_TRUE(driver);
    for (int channel = 1; channel <= BoardDriver::kChannels; ++channel) {
        ASSERT_TRUE(IsLink(BoardDriver::ClientPath(channel))) << channel;
        EXPECT_TRUE(fs::read_symlink(BoardDriver::ClientPath(channel)).string().starts_with("/dev/pts/")) << channel;
    }
    EXPECT_FALSE(fs::exists(root.Path() / "stale-terminal"));
    driver.reset();
    for (int channel = 1; channel <= BoardDriver::kChannels; ++channel)
        EXPECT_FALSE(IsLink(BoardDriver::ClientPath(channel))) << channel;
}

TEST(VirtualSerialLine, TheFarEndLinkGoesWithTheLine)
{
    olixtest::TempDataRoot root;
    const fs::path link = root.Path() / "far";
    fs::create_symlink("/dev/pts/stale", link);
    auto line = devices::VirtualSerialLine::Create();
    ASSERT_TRUE(line->LinkFarEnd(link));
    EXPECT_NE(fs::read_symlink(link), "/dev/pts/stale");
    line.reset();
    EXPECT_FALSE(IsLink(link));
}

} // namespace

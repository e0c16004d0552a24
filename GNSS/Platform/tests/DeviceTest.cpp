/*
 * Tests device naming, opening and control. Names reduce to one upper-case form ending in a colon.
 * A name with no entry in the data root's devices.txt opens the virtual device made by the factory
 * registered for it or for its prefix. Table lines can send a name to a host serial line, or to a
 * "line" path kept beneath the data root and opened through a registered line factory.
 */
#include "Platform/Device.h"
#include "Platform/DeviceTable.h"
#include "Platform/ErrorCodes.h"

#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

using namespace plat;

// A virtual device that answers one control code by echoing its input reversed.
class EchoDevice : public Device {
public:
    explicit EchoDevice(std::string name) : m_name(std::move(name)) {}
    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned) override
    {
        // Fails for any other code, and when the output cannot hold the whole reversed input.
        if (code != 0x00223000 || outSize < inSize)
            return false;
        for (uint32_t i = 0; i < inSize; ++i)
            static_cast<uint8_t*>(out)[i] = static_cast<const uint8_t*>(in)[inSize - 1 - i];
        *returned = inSize;
        return true;
    }
    int32_t Read(void*, uint32_t) override { return 0; }
    int32_t Write(const void*, uint32_t size) override { return int32_t(size); }
    std::string m_name;
};

// Registers the factories for one test and removes them when it ends, so later tests find none;
// "COM" serves every COMn: name.
struct Factories {
    Factories()
    {
        RegisterVirtualDevice("LED1:", [](const std::string& name) { return std::make_unique<EchoDevice>(name); });
        RegisterVirtualDevice("COM", [](const std::string& name) { return std::make_unique<EchoDevice>("com " + name); });
    }
    ~Factories()
    {
        RegisterVirtualDevice("LED1:", nullptr);
        RegisterVirtualDevice("COM", nullptr);
    }
};

TEST(Devices, NamesHaveOneCanonicalForm)
{
    struct Case {
        const char* name;
        const char* canonical;
    } cases[] = {
        {"COM3:", "COM3:"},   {"com3:", "COM3:"},   {"$device\\COM10", "COM10:"}, {"\\$DEVICE\\com10", "COM10:"},
        {"VQM1:", "VQM1:"},   {"SPI3:", "SPI3:"},   {"COM3", nullptr},            {"COM:", nullptr},
        {"3:", nullptr},      {"COM3:x", nullptr},  {"$device\\", nullptr},       {"COM1234:", nullptr},
        {"../COM3:", nullptr}, {"", nullptr},
    };
    // Names are upper-cased, and the "$device\" and "\$device\" forms become the colon form. Names
    // without digits, without a prefix, with text after the colon, with four digits or with a path
    // part are refused.
    for (const auto& c : cases) {
        auto canonical = CanonicalDeviceName(c.name);
        if (c.canonical)
            EXPECT_EQ(canonical.value_or("-"), c.canonical) << c.name;
        else
            EXPECT_FALSE(canonical) << c.name;
    }
}

TEST(Devices, EveryNameIsItsVirtualDeviceByDefault)
{
    olixtest::TempDataRoot root;
    Factories factories;
    uint32_t error = 0;
    auto led = OpenDevice("led1:", &error);
    ASSERT_TRUE(led);
    EXPECT_EQ(error, ERROR_SUCCESS);
    uint8_t record[40] = {4, 0, 0, 0, 1};
    uint8_t answer[40] = {};
    uint32_t returned = 0;
    ASSERT_TRUE(DeviceIoControl(led.get(), 0x00223000, record, sizeof record, answer, sizeof answer, &returned));
    EXPECT_EQ(returned, 40u);
    // The echo reversed the record, so its first byte, 4, lands last.
    EXPECT_EQ(answer[39], 4);
    EXPECT_FALSE(DeviceIoControl(led.get(), 0x00223004, record, sizeof record, answer, sizeof answer, &returned));
    // returned was 40 after the call before; the failed call leaves it 0.
    EXPECT_EQ(returned, 0u);

    auto com = OpenDevice("$device\\COM10");
    ASSERT_TRUE(com);
    EXPECT_EQ(static_cast<EchoDevice*>(com.get())->m_name, "com COM10:"); // the prefix's factory
    EXPECT_FALSE(OpenDevice("GNS1:", &error)); // no factory registered
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(OpenDevice("nonsense", &error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeviceIoControl(nullptr, 1, nullptr, 0, nullptr, 0, &returned));
}

TEST(Devices, TheTableTurnsANameIntoAHostSerialLine)
{
    olixtest::TempDataRoot root;
    Factories factories;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // The pseudo-terminal's slave end is the serial line's host path; bytes written to it come out
    // at the master.
    std::string slave = ::ptsname(master);
    {
        std::ofstream table(root.Path() / "devices.txt");
        table << "# name  kind  path\n"
              << "COM3:   serial  /nonexistent/tty  extra\n" // malformed: ignored
              << "$device\\COM3  serial " << slave << "\n"
              << "LED1:   virtual\n"
              << "COM4:   serial  /nonexistent/tty\n";
    }
    // The malformed first COM3: line is skipped, and the $device\COM3 line matches COM3:, so names
    // in the table are made canonical too.
    EXPECT_EQ(LookupDevice("COM3:").hostPath, slave);
    // VQM1: has no line in the table and is reported virtual.
    EXPECT_EQ(LookupDevice("VQM1:").kind, DeviceEntry::eVirtual);

    auto com3 = OpenDevice("com3:");
    ASSERT_TRUE(com3);
    EXPECT_GE(com3->NativeHandle(), 0);
    uint32_t returned = 7;
    // The serial device answers no control code, even with empty buffers.
    EXPECT_FALSE(DeviceIoControl(com3.get(), 0x00223000, nullptr, 0, nullptr, 0, &returned));
    EXPECT_EQ(com3->Write("ping", 4), 4);
    char got[4] = {};
    ASSERT_EQ(::read(master, got, sizeof got), 4);
    EXPECT_EQ(std::memcmp(got, "ping", 4), 0);

    EXPECT_TRUE(OpenDevice("LED1:")); // still virtual
    uint32_t error = 0;
    EXPECT_FALSE(OpenDevice("COM4:", &error)); // the serial line of the table does not exist
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    ::close(master);
}

TEST(Devices, ALineOfTheTableStaysBeneathTheDataRoot)
{
    struct Case {
        const char* line;
        const char* path; // nullptr: the line is refused
    } cases[] = {
        {"COM6: line pc/COM6", "pc/COM6"},
        {"com6:  LINE  COM6", "COM6"},
        {"COM6: line a/b/c", "a/b/c"},
        {"COM6: line /tmp/COM6", nullptr},
        {"COM6: line ../COM6", nullptr},
        {"COM6: line pc/../../COM6", nullptr},
        {"COM6: line ./COM6", nullptr},
        {"COM6: line pc//COM6", nullptr},
        {"COM6: line pc/", nullptr},
        {"COM6: line pc\\COM6", nullptr},
        {"COM6: line", nullptr},
        {"COM6: line pc/COM6 extra", nullptr},
    };
    // Only relative paths of plain components are accepted, and the name and kind match without
    // regard to case. A leading slash, "..", ".", an empty component, a trailing slash, a
    // backslash, a missing path or an extra field are all refused.
    for (const Case& c : cases) {
        auto entry = ParseDeviceLine(c.line, "COM6:");
        if (!c.path) {
            EXPECT_FALSE(entry) << c.line;
            continue;
        }
        ASSERT_TRUE(entry) << c.line;
        EXPECT_EQ(entry->kind, DeviceEntry::eLine);
        EXPECT_EQ(entry->hostPath, c.path);
    }
}

TEST(Devices, ALineOpensThroughTheRegisteredFactoryWithItsOutsideEndMapped)
{
    olixtest::TempDataRoot root;
    std::vector<std::pair<std::string, std::filesystem::path>> calls;
    RegisterLineFactory([&](const std::string& name, const std::filesystem::path& farEnd) {
        calls.emplace_back(name, farEnd);
        return std::make_unique<EchoDevice>(name);
    });
    std::filesystem::create_directories(root.Path() / "PC");
    // out links to /tmp, outside the data root.
    std::filesystem::create_symlink("/tmp", root.Path() / "out");
    std::ofstream(root.Path() / "devices.txt") << "COM6: line pc/COM6\nCOM7: line out/COM7\nCOM8: line new/sub/COM8\n";

    EXPECT_TRUE(OpenDevice("com6:"));
    uint32_t error = 0;
    EXPECT_FALSE(OpenDevice("COM7:", &error)); // through a link that leads out
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(OpenDevice("COM8:"));
    EXPECT_TRUE(std::filesystem::is_directory(root.Path() / "new" / "sub")); // the folder is made
    // COM7: was refused before its factory was called, so only COM6: and COM8: reached it.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, "COM6:");
    EXPECT_EQ(calls[0].second, root.Path() / "PC" / "COM6"); // matched without regard to case
    EXPECT_EQ(calls[1].second, root.Path() / "new" / "sub" / "COM8");

    // Without a line factory, a line entry cannot open and reports ERROR_FILE_NOT_FOUND.
    RegisterLineFactory(nullptr);
    EXPECT_FALSE(OpenDevice("COM6:", &error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

} // namespace

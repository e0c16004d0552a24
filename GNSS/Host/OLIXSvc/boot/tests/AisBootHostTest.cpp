// The script download played into the virtual module's boot ROM over the boot serial line.
#include "BootFixture.h"
#include "BootImages.h"
#include "Devices/VirtualGnssLines.h"
#include "Host/OLIXSvc/boot/AisBootHost.h"
#include "Platform/Device.h"

#include <chrono>
#include <functional>

namespace {

using boottest::AisScript;
using devices::VirtualBootRom;
using devices::VirtualModuleBoot;

// Each test gets a fresh virtual module installed behind COM9, the fixture's port opened on it,
// and a log sink whose lines stay collected for the whole test.
class AisBootHostTest : public boottest::BootFixture {};

// One download per row: the ROM fault to set, the script to play, the value Boot must return, one
// line that must appear in the log, how many section loads the ROM counts, and the state the
// module must settle in.
struct DownloadCase {
    const char* name;
    VirtualBootRom::Fault fault;
    std::function<AisScript()> script;
    int32_t result;
    const char* line; // logged on the way
    uint32_t sectionLoads;
    VirtualModuleBoot::State state;
};

TEST_F(AisBootHostTest, EachScriptAndRomFaultEndsAsTheRomAnswers)
{
    // Loads count replays. With the first CRC wrong, the check seeks back 244 bytes (12 + 200 + 12
    // + 8 + 12, the two section loads and the check itself), so both sections load twice: 4. A
    // script CRC that never matches seeks back 28 bytes (12 + 4 + 12), so its one section loads
    // once per attempt until the fourth failure. A jump to an address nothing was loaded at still
    // returns 1 but leaves the module halted.
    const DownloadCase cases[] = {
        {"good script", VirtualBootRom::Fault::eNone, boottest::MonitorScript, 1, "Boot completed successfully.", 2,
         VirtualModuleBoot::State::eMonitor},
        {"first CRC wrong: sections replayed", VirtualBootRom::Fault::eWrongFirstCrc, boottest::MonitorScript, 1,
         "-244-byte seek applied.", 4, VirtualModuleBoot::State::eMonitor},
        {"CRC in the script never matches", VirtualBootRom::Fault::eNone,
         [] { return AisScript().Section(boottest::kProgramAddress, {1, 2, 3, 4}).CheckCrc(0, -28).JumpClose(0); }, -1,
         "CRC failed 4 times; giving up.", 4, VirtualModuleBoot::State::eRom},
        {"corrupted ping answer", VirtualBootRom::Fault::eCorruptReply, boottest::MonitorScript, -1,
         "Ping Opcode Sync failed 1 0x5253580B != 0x5253590B or 0", 0, VirtualModuleBoot::State::eRom},
        {"ping opcode inside the script", VirtualBootRom::Fault::eNone,
         [] { return AisScript().Word(0x5853590B).JumpClose(0); }, -1, "Unhandled opcode (0x5853590B).", 0,
         VirtualModuleBoot::State::eRom},
        {"no jump at the end", VirtualBootRom::Fault::eNone, [] { return AisScript().Word(0x58535903); }, -1,
         "Read pass end of AIS file without jump.", 0, VirtualModuleBoot::State::eRom},
        {"section longer than the script", VirtualBootRom::Fault::eNone,
         [] { return AisScript().Word(0x58535901).Word(boottest::kProgramAddress).Word(4096); }, -1,
         "Read pass end of AIS file without jump.", 0, VirtualModuleBoot::State::eRom},
        {"jump outside what was loaded", VirtualBootRom::Fault::eNone, [] { return AisScript().JumpClose(0x1234); }, 1,
         "AIS complete. Jump to address 0x00001234.", 0, VirtualModuleBoot::State::eHalted},
        {"silent ROM", VirtualBootRom::Fault::eSilent, boottest::MonitorScript, -1,
         "Timeout waiting for valid BOOTME string.", 0, VirtualModuleBoot::State::eRom},
    };
    // Each case powers the module off, sets its fault, and powers it on again.
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        module->PowerOff();
        module->SetRomFault(c.fault);
        module->PowerOn(true);
        // The bytes are copied out of the temporary script before that temporary is destroyed at
        // the end of this statement.
        const std::vector<uint8_t> script = c.script().Data();
        CAisBootHost host(port, LogSink());
        EXPECT_EQ(host.Boot(script.data(), static_cast<uint32_t>(script.size())), c.result);
        EXPECT_TRUE(Logged(c.line));
        // Every download ends with exactly one of the two closing lines, success only when Boot
        // returned 1.
        EXPECT_TRUE(Logged(c.result == 1 ? "Boot completed successfully." : "Boot aborted."));
        EXPECT_EQ(module->RomSectionLoads(), c.sectionLoads);
        // The state is polled with WaitFor for up to its limit, not read once.
        EXPECT_TRUE(olixtest::WaitFor([&] { return module->CurrentState() == c.state; }));
    }
}

// StartMonitor plays the monitor script, so every step of the good path, from magic word to the
// DONE wait, should be in the log.
TEST_F(AisBootHostTest, AGoodDownloadLogsEveryStepAndTheBytesBeforeBootMe)
{
    ASSERT_TRUE(StartMonitor());
    for (const char* line : {"Read magic word 0x41504954.", "Waiting for BOOTME...",
                             "Boot: 0 0x42 0x4F 0x4F 0x54 0x4D 0x45 0x20 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 ",
                             "Performing Start-Word Sync...", "Performing Ping Opcode Sync...",
                             "Processing command 0: 0x58535903.", "CRC enabled.",
                             "Loaded 200-byte section to address 0x80001000.",
                             "Loaded 5-byte section to address 0x800010C8.", "CRC passed!",
                             "AIS complete. Jump to address 0x80001000.", "Waiting for DONE..."})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_FALSE(Logged("Read invalid DONE string."));
}

TEST_F(AisBootHostTest, AWrongMagicWordFailsAtOnceWithoutWaitingForBootMe)
{
    module->PowerOn(true);
    // Bytes 1, 2, 3, 4 read little-endian give the magic word 0x04030201 seen in the log.
    const uint8_t script[] = {1, 2, 3, 4, 0x06, 0x59, 0x53, 0x58, 0, 0, 0, 0};
    CAisBootHost host(port, LogSink());
    const auto start = std::chrono::steady_clock::now();
    // Boot must return -1 in under 1.5 s, and the log must hold only these three lines: no BOOTME
    // wait is ever logged.
    EXPECT_EQ(host.Boot(script, sizeof script), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Read magic word 0x04030201.",
                                                 "Boot: -1 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 "
                                                 "0x00 0x00 0x00 0x00 ",
                                                 "Boot aborted."}));
}

TEST_F(AisBootHostTest, AStopRequestEndsTheBootMeWaitEarly)
{
    // A silent ROM never sends BOOTME, so only the stop can end the wait this early.
    module->SetRomFault(VirtualBootRom::Fault::eSilent);
    module->PowerOn(true);
    // The stop is requested before Boot is even called.
    std::atomic<bool> stop{true};
    const std::vector<uint8_t> script = boottest::MonitorScript().Data();
    CAisBootHost host(port, LogSink(), BootStop(&stop));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(host.Boot(script.data(), static_cast<uint32_t>(script.size())), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

TEST_F(AisBootHostTest, TheRomRunsWhenGns1SwitchesTheModuleOnWithTheBootSourceLow)
{
    devices::VirtualGnssLines::Register();
    auto lines = plat::OpenDevice("GNS1:");
    ASSERT_TRUE(lines);
    // A request is eight bytes: the function in byte 0 and the value in byte 4, both cut to their
    // low 8 bits, with every other byte zero.
    const auto set = [&](uint32_t function, uint32_t value) {
        const uint8_t request[8] = {static_cast<uint8_t>(function), 0, 0, 0, static_cast<uint8_t>(value), 0, 0, 0};
        return plat::DeviceIoControl(lines.get(), devices::VirtualGnssLines::kSetLineIoControl, request, 8, nullptr, 0,
                                     nullptr);
    };
    ASSERT_TRUE(set(VirtualModuleBoot::kBootSourceLine, 1) && set(0, 1));
    EXPECT_TRUE(olixtest::WaitFor([&] { return module->CurrentState() == VirtualModuleBoot::State::eHalted; }));
    // The module is switched off before the boot source is lowered, so the next switch-on starts
    // in the ROM.
    ASSERT_TRUE(set(0, 0) && set(VirtualModuleBoot::kBootSourceLine, 0) && set(0, 1));
    EXPECT_TRUE(olixtest::WaitFor([&] { return module->CurrentState() == VirtualModuleBoot::State::eRom; }));
    const std::vector<uint8_t> script = boottest::MonitorScript().Data();
    CAisBootHost host(port, LogSink());
    EXPECT_EQ(host.Boot(script.data(), static_cast<uint32_t>(script.size())), 1);
    EXPECT_TRUE(olixtest::WaitFor([&] { return module->CurrentState() == VirtualModuleBoot::State::eMonitor; }));
    ASSERT_TRUE(set(0, 0));
    EXPECT_EQ(module->CurrentState(), VirtualModuleBoot::State::eOff);
}

} // namespace

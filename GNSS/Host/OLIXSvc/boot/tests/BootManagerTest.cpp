// The boot manager against the virtual module: the first run flashes what the handheld carries and
// the next boots from flash; the firmware choice by model family and registry path; the faults of
// the boot ROM and the monitor; a stop during a long flash; and firmware that must be refused.
#include "BootImages.h"
#include "BootManagerFixture.h"
#include "Devices/VirtualFlash.h"

#include <algorithm>

#include "support/WaitFor.h"

namespace {

using boottest::BootManagerFixture;
using devices::VirtualBootMonitor;
using devices::VirtualBootRom;
using devices::VirtualModuleBoot;

bool FlashHoldsApplication()
{
    devices::VirtualFlash flash;
    return flash.Application().valid;
}

TEST_F(BootManagerFixture, FirstRunFlashesBothImagesAndTheNextRunBootsFromFlash)
{
    uint8_t notInstalled = 1;
    ASSERT_EQ(manager->ValidateRxFlash(&notInstalled), 1u);
    EXPECT_EQ(notInstalled, 0);
    EXPECT_TRUE(Logged("BM:Validate:Flash Boot image..."));
    EXPECT_TRUE(Logged("BM:Validate:Flash App image..."));
    EXPECT_TRUE(manager->ApplicationValid() && manager->BootLoaderValid() && manager->FlashBootSupported());
    EXPECT_EQ(manager->hooks, (std::vector<std::string>{"awake", "show loader", "hide loader", "awake", "show app",
                                                         "hide app", "validate"}));
    // The installation starts with the load at 0 and ends with the image in flash.
    const auto progress = Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), (std::pair<uint32_t, uint32_t>{0, 0}));
    EXPECT_EQ(progress.back(), (std::pair<uint32_t, uint32_t>{3, 0}));

    // The application started from flash is told the version of the image flashed.
    std::atomic<uint32_t> started{0};
    module->SetApplication([&](plat::Device&, uint32_t version) {
        started = version;
        return std::make_shared<int>(0);
    });
    module->PowerOff();
    ASSERT_EQ(manager->Initialize(), 1u);
    EXPECT_TRUE(Logged("BM:Booting from Flash"));
    EXPECT_TRUE(olixtest::WaitFor([&] { return module->CurrentState() == VirtualModuleBoot::State::eRunning; }));
    EXPECT_EQ(module->RomSectionLoads(), 0u);
    EXPECT_TRUE(olixtest::WaitFor([&] { return started == 0x02010007u; }));

    // A new run of the service validates the same flash and flashes nothing.
    module->PowerOff();
    NewRun();
    const size_t flashesBefore = Count("BM:Validate:Flash");
    ASSERT_EQ(manager->ValidateRxFlash(&notInstalled), 1u);
    EXPECT_EQ(Count("BM:Validate:Flash"), flashesBefore);
}

TEST_F(BootManagerFixture, WithoutValidationTheApplicationIsLoadedIntoRamAndStarted)
{
    ASSERT_EQ(manager->Initialize(), 1u);
    EXPECT_TRUE(Logged("AB:Power cycling GNSS module"));
    EXPECT_TRUE(Logged("PM:Successfully booted image"));
    EXPECT_TRUE(olixtest::WaitFor([&] { return module->CurrentState() == VirtualModuleBoot::State::eRunning; }));
    EXPECT_FALSE(FlashHoldsApplication());
    EXPECT_TRUE(Logged("CM:CloseBootPort"));
}

TEST_F(BootManagerFixture, FirmwareIsChosenByFamilyAndRegistryPath)
{
    struct Case {
        uint32_t family;
        std::optional<std::string> registry;
        bool chosen;
        std::string path;
        uint32_t address, maxSize;
    };
    const std::string folder = OLIX_BOOT_IMAGES;
    const Case cases[] = {
        {1, std::nullopt, true, folder + "\\OLIXAppN.b0", 0, 0x400000},
        {1, "\\Storage\\fw\\", true, "\\Storage\\fw\\OLIXAppN.b0", 0, 0x400000},
        {1, "\\Storage\\x.b0", true, "\\Storage\\x.b0", 0, 0x400000},
        {1, "\\fw.b0old\\", true, "\\fw.b0old", 0, 0x400000},
        {2, std::nullopt, true, folder + "\\OLIXAppV.b0", 0, 0x400000},
        {3, "\\S", true, "\\S\\Quenbase.b0", 0x1000000, 0x400000},
        {5, "\\S", true, "\\S\\OLIXAppK.b0", 0x1000000, 0x2000000},
        {6, "\\S", true, "\\S\\OLIXAppV.b0", 0x1000000, 0x2000000},
        {7, "\\S", true, "\\S\\Quenbase.b0", 0x1000000, 0x2000000},
        {4, "\\S", false, "\\S", 0x1000000, 0},
        {0, "\\S", false, "\\S", 0x1000000, 0},
        {8, "\\S", false, "\\S", 0x1000000, 0},
        {1, std::string(250, 'a'), false, std::string(250, 'a'), 0, 0x400000},
    };
    for (const Case& c : cases) {
        SetFamily(c.family);
        NewRun();
        manager->firmwarePath = c.registry;
        uint32_t address = 7, timeout = 7, maxSize = 7;
        std::string path;
        EXPECT_EQ(manager->SelectFirmwareImage(&address, &timeout, &maxSize, &path), c.chosen) << c.family;
        EXPECT_EQ(path, c.path) << c.family;
        EXPECT_EQ(address, c.address) << c.family;
        EXPECT_EQ(maxSize, c.maxSize) << c.family;
        EXPECT_EQ(timeout, 240000u) << c.family;
    }
}

TEST_F(BootManagerFixture, EveryFaultOfTheModuleEndsAsItShould)
{
    // A module that cannot be talked to fails three whole attempts. A monitor that fails the
    // application's flash leaves the application invalid, and the validation stands: the next
    // boot loads the application into RAM. The cases run in order on one flash: the boot loader
    // goes into it with the first case whose monitor answers.
    struct Case {
        const char* name;
        VirtualBootRom::Fault rom;
        VirtualBootMonitor::Faults monitor;
        uint32_t result;
        size_t retries;
    };
    VirtualBootMonitor::Faults corrupt, lost, failing;
    corrupt.corruptReply = true;
    lost.dataFramesBeforeLoss = 1;
    failing.flashFails = true;
    const Case cases[] = {
        {"silent ROM", VirtualBootRom::Fault::eSilent, {}, 0, 3},
        {"corrupt ROM reply", VirtualBootRom::Fault::eCorruptReply, {}, 0, 3},
        {"corrupt monitor reply", VirtualBootRom::Fault::eNone, corrupt, 0, 3},
        {"link lost mid-image", VirtualBootRom::Fault::eNone, lost, 1, 0},
        {"flash fails", VirtualBootRom::Fault::eNone, failing, 1, 0},
    };
    for (const Case& c : cases) {
        module->SetRomFault(c.rom);
        module->SetMonitorFaults(c.monitor);
        NewRun();
        const size_t retries = Count("BM:ValidateRxFlash() failed!  Retry #");
        uint8_t notInstalled = 0;
        EXPECT_EQ(manager->ValidateRxFlash(&notInstalled), c.result) << c.name;
        EXPECT_EQ(Count("BM:ValidateRxFlash() failed!  Retry #") - retries, c.retries) << c.name;
        EXPECT_FALSE(manager->ApplicationValid()) << c.name;
        EXPECT_FALSE(FlashHoldsApplication()) << c.name;
    }
    EXPECT_TRUE(Logged("BM:ValidateRxFlash() failed!  Retry #3"));
    EXPECT_TRUE(Logged("BM:Monitor flash failed"));
}

TEST_F(BootManagerFixture, AStopDuringALongFlashIsHonouredAtTheNextBlock)
{
    // An application of 64 blocks; the stop comes once its first block was sent.
    PlaceFirmware("\\fw\\OLIXAppN.b0", [](std::vector<uint8_t> image) {
        uint8_t* header = const_cast<uint8_t*>(FindImageHeader(image));
        FirmwareImageHeader fields = FirmwareImageHeader::Decode(header);
        const size_t offset = static_cast<size_t>(header - image.data());
        image.resize(0x100000);
        fields.endAddress = fields.loadAddress + 0x100000 - 4;
        const auto bytes = fields.Encode();
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
        return image;
    });
    manager->firmwarePath = "\\fw\\";
    onProgress = [this](uint32_t stage, uint32_t percent) {
        if (stage == 0 && percent > 0)
            stop = true;
    };
    uint8_t notInstalled = 0;
    EXPECT_EQ(manager->ValidateRxFlash(&notInstalled), 0u);
    // The boot loader's one block, then the application's first two: the second was under way.
    EXPECT_EQ(module->MonitorDataFrames(), 3u);
    EXPECT_FALSE(FlashHoldsApplication());
    // No further attempt follows a stop.
    EXPECT_EQ(Count("BM:ValidateRxFlash() failed!  Retry #"), 0u);
}

TEST_F(BootManagerFixture, FirmwareThatMustBeRefusedLeavesTheFlashAsItWas)
{
    struct Case {
        const char* name;
        std::string registry;
        std::vector<uint8_t> (*edit)(std::vector<uint8_t>);
        const char* logged;
    };
    const Case cases[] = {
        {"longer than the family allows", "\\fw\\",
         [](std::vector<uint8_t> image) {
             image.resize(0x400001);
             return image;
         },
         "BM:Validate:Flash App image size error (0x400000 vs 0x400001)!"},
        {"wrong marker", "\\fw\\",
         [](std::vector<uint8_t> image) {
             *const_cast<uint8_t*>(FindImageHeader(image)) ^= 0xFF;
             return image;
         },
         "BM:Unable to load Image Hdr!"},
        {"path leaving the data root", "\\..\\..\\fw\\", nullptr, "BM:Firmware path refused: \\..\\..\\fw\\OLIXAppN.b0"},
    };
    for (const Case& c : cases) {
        PlaceFirmware("\\fw\\OLIXAppN.b0", c.edit);
        NewRun();
        manager->firmwarePath = c.registry;
        uint8_t notInstalled = 0;
        EXPECT_EQ(manager->ValidateRxFlash(&notInstalled), 0u) << c.name;
        EXPECT_TRUE(Logged(c.logged)) << c.name;
        EXPECT_FALSE(FlashHoldsApplication()) << c.name;
    }
    // The oversized image ends the validation at once, without retries.
    EXPECT_EQ(Count("BM:ValidateRxFlash() failed!"), 0u);
}

// The monitor loads as many bytes as the header gives and flashes as many as the file holds; the boot
// report compares 16-bit words. An image that disagrees with its header, or a header the report can
// never match, is refused before any byte of it reaches the module, whether it is to be flashed or
// loaded into RAM, with one line each time.
TEST_F(BootManagerFixture, AnImageThatItsHeaderDoesNotDescribeIsRefusedBeforeAnyByteIsSent)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> (*edit)(std::vector<uint8_t>);
        const char* logged; // the start of the one line that refuses it
    };
    const Case cases[] = {
        {"longer than its header says",
         [](std::vector<uint8_t> image) {
             image.insert(image.end(), 4, 0xEE);
             return image;
         },
         "BM:Image size error (file "},
        {"shorter than its header says",
         [](std::vector<uint8_t> image) {
             image.resize(image.size() - 4);
             return image;
         },
         "BM:Image size error (file "},
        {"identifier of 17 bits",
         [](std::vector<uint8_t> image) {
             return boottest::ImageWith(std::move(image), [](FirmwareImageHeader& h) { h.identifier = 0x10001; });
         },
         "BM:Image Hdr refused, wider than the boot report"},
        {"wide first date word",
         [](std::vector<uint8_t> image) {
             return boottest::ImageWith(std::move(image), [](FirmwareImageHeader& h) { h.date1 = 0x10000; });
         },
         "BM:Image Hdr refused, wider than the boot report"},
        {"wide year",
         [](std::vector<uint8_t> image) {
             return boottest::ImageWith(std::move(image), [](FirmwareImageHeader& h) { h.date3 = 0x12026; });
         },
         "BM:Image Hdr refused, wider than the boot report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceFirmware("\\fw\\OLIXAppN.b0", c.edit);

        NewRun();
        manager->firmwarePath = "\\fw\\";
        size_t refusals = Count(c.logged);
        const size_t bootLoaderFlashes = Count("BM:Validate:Flash Boot image...");
        size_t powerCycles = Count("AB:Power cycling GNSS module");
        uint8_t notInstalled = 0;
        EXPECT_EQ(manager->ValidateRxFlash(&notInstalled), 0u);
        EXPECT_EQ(Count(c.logged), refusals + 1);
        // Nothing, or the boot loader's one block when this validation flashed it (a module switched
        // on again has a new monitor, which counts from 0).
        const bool switchedOn = Count("AB:Power cycling GNSS module") > powerCycles;
        EXPECT_EQ(switchedOn ? module->MonitorDataFrames() : 0u,
                  Count("BM:Validate:Flash Boot image...") - bootLoaderFlashes);
        EXPECT_FALSE(FlashHoldsApplication());
        EXPECT_EQ(Count("BM:ValidateRxFlash() failed!"), 0u);

        // A boot into RAM refuses it before the module is even switched on.
        module->PowerOff();
        NewRun();
        manager->firmwarePath = "\\fw\\";
        refusals = Count(c.logged);
        powerCycles = Count("AB:Power cycling GNSS module");
        EXPECT_EQ(manager->Initialize(), 0u);
        EXPECT_EQ(Count(c.logged), refusals + 1);
        EXPECT_EQ(Count("AB:Power cycling GNSS module"), powerCycles);
        EXPECT_EQ(module->CurrentState(), VirtualModuleBoot::State::eOff);
    }
}

TEST_F(BootManagerFixture, AFamilySevenHandheldWithoutFirmwareIsNotInstalled)
{
    SetFamily(7);
    NewRun();
    uint8_t notInstalled = 0;
    EXPECT_EQ(manager->ValidateRxFlash(&notInstalled), 1u);
    EXPECT_EQ(notInstalled, 1);
    EXPECT_TRUE(Logged("BM:Validate:Flash Boot image..."));
    EXPECT_FALSE(Logged("BM:Validate:Flash App image..."));
}

TEST_F(BootManagerFixture, InvalidationClearsTheFlagsSoTheNextBootLoadsIntoRam)
{
    uint8_t notInstalled = 0;
    ASSERT_EQ(manager->ValidateRxFlash(&notInstalled), 1u);
    EXPECT_EQ(manager->InvalidateFlash(0x1000000), 1u);
    EXPECT_TRUE(Logged("PM:Invalidating Flash at 0x01000000"));
    EXPECT_FALSE(manager->ApplicationValid());
    EXPECT_FALSE(manager->BootLoaderValid());
    EXPECT_FALSE(FlashHoldsApplication());
}

} // namespace

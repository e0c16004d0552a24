// The boot scripts and images built from their sources, played into the virtual module: the
// headers the build wrote, the full monitor's script, flashing the boot loader and the application,
// and the starts from the mini monitor and from flash that follow.
#include "BootFixture.h"
#include "Host/OLIXSvc/boot/AisBootHost.h"
#include "Host/OLIXSvc/boot/MonitorSession.h"

#include <fstream>
#include <iterator>

namespace {

using devices::VirtualModuleBoot;

// Reads a whole built file from the OLIX_BOOT_IMAGES folder; a file that cannot be opened yields
// an empty vector, which the header checks below then fail on.
std::vector<uint8_t> Built(const std::string& name)
{
    std::ifstream file(std::string(OLIX_BOOT_IMAGES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class BootResourcesTest : public boottest::BootFixture {
protected:
    // Plays one built boot script into the virtual module through a fresh CAisBootHost on the
    // fixture's port; every caller here expects Boot to return 1.
    int32_t Download(const std::string& script)
    {
        const std::vector<uint8_t> bytes = Built(script);
        CAisBootHost host(port, LogSink());
        return host.Boot(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
};

TEST(BootResources, EachBuiltImageCarriesTheHeaderOfItsSource)
{
    struct Case {
        const char* file;
        uint32_t identifier, version, load;
    };
    // Each row pairs a built image with the identifier, version and load address its header must
    // carry; the last check also needs ImageSize to equal the file's whole length.
    const Case cases[] = {
        {"full-monitor.bin", 0x4D46, 0x01000000, 0x80001000},
        {"mini-monitor.bin", 0x4D4D, 0x01000000, 0x80001000},
        {"bootloader.bin", 0x0B01, 0x01000004, 0x80000000},
        {"OLIXAppN.b0", 0x0001, 0x02010007, 0xC0000000},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = Built(c.file);
        FirmwareImageHeader header;
        // A null file makes ReadImageHeader search the given bytes; 0 means a header was read, and
        // the ASSERT stops before the fields of an unread header are compared.
        ASSERT_EQ(ReadImageHeader(nullptr, image.data(), static_cast<uint32_t>(image.size()), &header), 0u) << c.file;
        EXPECT_EQ(header.identifier, c.identifier) << c.file;
        EXPECT_EQ(header.version, c.version) << c.file;
        EXPECT_EQ(header.loadAddress, c.load) << c.file;
        EXPECT_EQ(header.ImageSize(), image.size()) << c.file;
    }
}

TEST_F(BootResourcesTest, FlashedImagesMatchTheBootReportAndTheModuleThenStartsFromFlash)
{
    module->PowerOn(true);
    // The full monitor has to be running before a session can open, so it is downloaded right
    // after power on.
    ASSERT_EQ(Download("full-monitor.ais"), 1);
    CMonitorSession session;
    ASSERT_TRUE(session.Open(&port, LogSink(), nullptr));
    ASSERT_EQ(session.GetMemoryReport(), 0u);
    const std::vector<uint8_t> loader = Built("bootloader.bin");
    const std::vector<uint8_t> application = Built("OLIXAppN.b0");
    EXPECT_EQ(session.FlashImage(nullptr, loader.data(), static_cast<uint32_t>(loader.size()), false, 0, 10000), 0u);
    // The loader is flashed with false at offset 0, the application with true at 0x1000000; the
    // second run validates each against the boot report with the same flag.
    EXPECT_EQ(session.FlashImage(nullptr, application.data(), static_cast<uint32_t>(application.size()), true,
                                 0x1000000, 240000), 0u);
    session.CloseLink();

    // The next run finds both images in flash, as the headers carried describe them.
    module->PowerOff();
    module->PowerOn(true);
    // Each power-on needs the full monitor downloaded again before a session opens and reports
    // what flash holds.
    ASSERT_EQ(Download("full-monitor.ais"), 1);
    ASSERT_TRUE(session.Open(&port, LogSink(), nullptr));
    ASSERT_EQ(session.GetMemoryReport(), 0u);
    // The report pointer is taken only after GetMemoryReport filled the link's boot report; the
    // one header variable is then read again for the loader.
    const uint8_t* report = session.Link()->BootReport().data();
    FirmwareImageHeader header;
    ASSERT_EQ(ReadImageHeader(nullptr, application.data(), static_cast<uint32_t>(application.size()), &header), 0u);
    EXPECT_EQ(session.ValidateBootReport(header, report, true), 0u);
    ASSERT_EQ(ReadImageHeader(nullptr, loader.data(), static_cast<uint32_t>(loader.size()), &header), 0u);
    EXPECT_EQ(session.ValidateBootReport(header, report, false), 0u);
    session.CloseLink();

    // The mini monitor, and the boot loader in flash, acknowledge and start the application.
    for (bool fromRom : {true, false}) {
        module->PowerOff();
        module->PowerOn(fromRom);
        if (fromRom) {
            ASSERT_EQ(Download("mini-monitor.ais"), 1);
        }
        CSerialMonitorLink link(port, LogSink(), nullptr);
        EXPECT_EQ(link.ConnectMini(5000), 0u) << fromRom;
        // WaitFor polls the virtual module until it reports eRunning.
        EXPECT_TRUE(olixtest::WaitFor([&] { return module->CurrentState() == VirtualModuleBoot::State::eRunning; }));
    }
}

TEST_F(BootResourcesTest, WithNothingInFlashTheModuleStartedFromFlashStaysSilent)
{
    module->PowerOn(false);
    CSerialMonitorLink link(port, LogSink(), nullptr);
    // Nothing has been flashed in this test, so the module started from flash gives no answer
    // within 300 and ConnectMini returns 1.
    EXPECT_EQ(link.ConnectMini(300), 1u);
    EXPECT_TRUE(Logged("Connect failed! (1)"));
}

} // namespace

// The service booting a module for real on a fresh data root: the first run flashes the carried
// application while the installation notice counts up, then starts it and the receiver runs; the
// next run finds the flash current and starts the module from it. A module that cannot be booted
// leaves the service in its error state after the attempts it is given, never hung.
#include "SpineFixture.h"

#include "Devices/BootableSkyModule.h"
#include "Host/OLIXSvc/boot/FirmwareNotice.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/ServiceEvents.h"
#include "Host/OLIXSvc/service/ServiceEntry.h"
#include "Platform/PathMapper.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCarriedVersion = 0x02010007; // 2.1.7, the built application image
constexpr uint8_t kErrorStatus = 8;               // the state word's status of the error state

uint8_t Status()
{
    uint8_t word[4] = {};
    (void)KRV_IOControl(0, IOCTL_READ_STATE_WORD, word, 4, nullptr, 0, nullptr);
    return word[0];
}

void Post(uint8_t event, uint8_t parameter)
{
    uint8_t message[2] = {event, parameter};
    ASSERT_EQ(KRV_IOControl(0, IOCTL_POST_EVENT, message, 2, nullptr, 0, nullptr), 1u);
}

class ServiceModuleBoot : public testing::Test {
protected:
    ServiceModuleBoot()
    {
        m_environment.Module().SetApplication(
            [sky = devices::BootableSkyModule::SkyApplication(), this](plat::Device& line, uint32_t version) {
                m_startedVersion = version;
                return sky(line, version);
            });
    }

    // One run of the service from its start to a running receiver; the run's log stays in `log`.
    void RunToRunning()
    {
        m_startedVersion = 0;
        log.emplace();
        ASSERT_EQ(KRV_Init(0), 1u);
        Post(VQM_EventRxInit, 0);
        Post(VQM_EventRxStart, 0);
        EXPECT_TRUE(log->WaitFor("Startup: m_HostState_GNSS = eRUNNING"));
        EXPECT_EQ(m_startedVersion, kCarriedVersion) << "the application started is the one carried";
        uint32_t year = 0, month = 0, day = 0;
        CPellowHostManager::GetInstance()->GetFirmwareDate(&year, &month, &day);
        EXPECT_EQ(year * 10000 + month * 100 + day, 20261201u) << "the carried image's date";
        ASSERT_EQ(KRV_Deinit(1), 1u);
    }

    std::atomic<uint32_t> m_startedVersion{0}; // set by the module's thread: outlives the module
    spinetest::SpineEnvironment m_environment;
    std::optional<::LogCapture> log;
};

TEST_F(ServiceModuleBoot, AFreshRootIsFlashedOnceAndTheNextRunStartsFromFlash)
{
    RunToRunning();
    EXPECT_EQ(log->Count("BM:Validate:Flash Boot image..."), 1u);
    EXPECT_EQ(log->Count("BM:Validate:Flash App image..."), 1u);
    EXPECT_EQ(log->CountContaining("SM:BootRx Failed"), 0u);
    // The installation ran from its load at 0 to the image in flash (overall 100); the bar was
    // last redrawn within one redraw step of full, and the notice went away with the flash.
    std::vector<std::string> progress;
    for (const std::string& message : log->Messages())
        if (message.starts_with("PBM:Progress "))
            progress.push_back(message);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), "PBM:Progress 0 0");
    EXPECT_EQ(progress.back(), "PBM:Progress 3 0");
    EXPECT_GT(CFirmwareNotice::State().lastShown, 95u);
    EXPECT_FALSE(plat::FileExists(CFirmwareNotice::kNoticeFile));
    EXPECT_TRUE(plat::FileExists(CFirmwareNotice::kPictureFile));

    RunToRunning();
    EXPECT_EQ(log->CountContaining("BM:Validate:Flash"), 0u);
    EXPECT_EQ(log->CountContaining("PBM:Progress"), 0u);
    EXPECT_EQ(log->Count("BM:Booting from Flash"), 1u);
    EXPECT_EQ(log->Count("BM:Connecting to boot ROM"), 1u) << "only the validation's monitor is downloaded";
}

TEST_F(ServiceModuleBoot, AModuleThatCannotBeBootedEndsInTheErrorState)
{
    // A ROM that never answers fails the three validation attempts; with validation off, a monitor
    // that loses the link in the middle of the application fails the four boot attempts.
    devices::VirtualBootMonitor::Faults lostLink;
    lostLink.dataFramesBeforeLoss = 1;
    struct Case {
        const char* name;
        devices::VirtualBootRom::Fault rom;
        devices::VirtualBootMonitor::Faults monitor;
        bool validate;
        const char* failure;
        size_t failures;
    };
    const Case cases[] = {
        {"silent ROM", devices::VirtualBootRom::Fault::eSilent, {}, true, "BM:AIS boot failed", 3},
        {"link lost mid-image", devices::VirtualBootRom::Fault::eNone, lostLink, false, "BM:Monitor boot failed!", 4},
    };
    for (const Case& c : cases) {
        m_environment.Module().SetRomFault(c.rom);
        m_environment.Module().SetMonitorFaults(c.monitor);
        log.emplace();
        ASSERT_EQ(KRV_Init(0), 1u) << c.name;
        Post(VQM_EventValidateFlash, c.validate ? 1 : 0);
        Post(VQM_EventRxInit, 0);
        if (!c.validate)
            Post(VQM_EventRxStart, 0);
        EXPECT_TRUE(olixtest::WaitFor([] { return Status() == kErrorStatus; }, std::chrono::seconds(90))) << c.name;
        EXPECT_EQ(log->CountContaining(c.failure), c.failures) << c.name;
        EXPECT_EQ(m_startedVersion, 0u) << c.name;
        ASSERT_EQ(KRV_Deinit(1), 1u) << c.name;
    }
}

} // namespace

// The service booting a module for real on a fresh data root: the first run flashes the carried
// application while the installation notice counts up, then starts it and the receiver runs; the
// next run finds the flash current and starts the module from it.
#include "SpineFixture.h"

#include "Devices/BootableSkyModule.h"
#include "Host/OLIXSvc/boot/FirmwareNotice.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/ServiceEvents.h"
#include "Host/OLIXSvc/service/ServiceEntry.h"
#include "Platform/PathMapper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCarriedVersion = 0x02010007; // 2.1.7, the built application image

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

    spinetest::SpineEnvironment m_environment;
    std::atomic<uint32_t> m_startedVersion{0};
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

} // namespace

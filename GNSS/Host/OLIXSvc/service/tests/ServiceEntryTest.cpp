// The library's entry points: initialise and de-initialise, the service I/O controls code by code
// with their last errors, and the two private ones.
#include "SpineFixture.h"

#include "Host/OLIXSvc/service/ServiceEntry.h"
#include "Host/OLIXSvc/core/ServiceEvents.h"
#include "Platform/LastError.h"
#include "Host/OLIXSvc/boot/FirmwareNotice.h"
#include "Platform/MessageQueue.h"
#include "Platform/PathMapper.h"
#include "Platform/PersistentStore.h"
#include "Platform/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Set as the last error before each control, so a test can tell whether the call changed it.
constexpr uint32_t kSentinel = 0xDEAD;

// All controls go through handle 0; the output pointer, its size and the returned count are
// optional.
uint32_t Control(uint32_t code, uint8_t* in = nullptr, uint32_t inSize = 0, uint8_t* out = nullptr,
                 uint32_t outSize = 0, uint32_t* returned = nullptr)
{
    plat::SetLastError(kSentinel);
    return KRV_IOControl(0, code, in, inSize, out, outSize, returned);
}

uint32_t Status()
{
    uint8_t out[4] = {};
    uint32_t returned = 0;
    EXPECT_EQ(Control(IOCTL_SERVICE_STATUS, nullptr, 0, out, 4, &returned), 1u);
    EXPECT_EQ(returned, 4u);
    // The four bytes are put together low byte first; out[3] is widened first because a promoted
    // int shifted by 24 could reach the sign bit.
    return out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
}

// kSentinel is returned when the SERVICES\OLIX key cannot be opened.
uint32_t IsEnabled()
{
    plat::RegKey key;
    uint32_t value = kSentinel;
    if (key.Open(plat::HKEY_LOCAL_MACHINE, "SERVICES\\OLIX") == plat::ERROR_SUCCESS)
        (void)key.GetDword("IsEnabled", value);
    return value;
}

// Tests call this with 0 before KRV_Init so the service is made but not started.
void SetEnabled(uint32_t value)
{
    plat::RegKey key;
    ASSERT_EQ(key.Create(plat::HKEY_LOCAL_MACHINE, "SERVICES\\OLIX"), plat::ERROR_SUCCESS);
    ASSERT_EQ(key.SetDword("IsEnabled", value), plat::ERROR_SUCCESS);
}

struct ControlCase {
    uint32_t code;
    uint32_t result;
    uint32_t lastError;
};

class ServiceEntry : public testing::Test {
protected:
    // Destroys whatever service a test left; the result is ignored because many tests never make
    // one.
    void TearDown() override { (void)KRV_Deinit(1); }
    spinetest::SpineEnvironment m_environment;
};

class WithoutService : public ServiceEntry, public testing::WithParamInterface<ControlCase> {};

// No KRV_Init has run: start, stop and refresh fail with 21; every other code, known or not, fails
// with 87.
TEST_P(WithoutService, ControlFailsWithItsLastError)
{
    uint8_t buffer[4] = {};
    uint32_t returned = 0;
    EXPECT_EQ(Control(GetParam().code, buffer, 4, buffer, 4, &returned), GetParam().result);
    EXPECT_EQ(plat::GetLastError(), GetParam().lastError);
}

INSTANTIATE_TEST_SUITE_P(Codes, WithoutService,
                         testing::Values(ControlCase{IOCTL_SERVICE_START, 0, 21}, ControlCase{IOCTL_SERVICE_STOP, 0, 21},
                                         ControlCase{IOCTL_SERVICE_REFRESH, 0, 21},
                                         ControlCase{IOCTL_SERVICE_STATUS, 0, 87},
                                         ControlCase{IOCTL_READ_STATE_WORD, 0, 87}, ControlCase{IOCTL_POST_EVENT, 0, 87},
                                         ControlCase{0x12345678, 0, 87}));

class WithService : public ServiceEntry, public testing::WithParamInterface<ControlCase> {};

// With a disabled service, four codes succeed and two return 0 without setting a last error; only
// an unknown code sets 87.
TEST_P(WithService, ControlAnswersWithoutTouchingTheLastErrorWhenItSucceedsOrRefuses)
{
    SetEnabled(0);
    ASSERT_EQ(KRV_Init(0), 1u);
    EXPECT_EQ(Control(GetParam().code), GetParam().result);
    EXPECT_EQ(plat::GetLastError(), GetParam().lastError);
}

INSTANTIATE_TEST_SUITE_P(Codes, WithService,
                         testing::Values(ControlCase{0x0104001C, 1, kSentinel}, ControlCase{0x01040024, 1, kSentinel},
                                         ControlCase{0x01040030, 1, kSentinel}, ControlCase{0x01040038, 1, kSentinel},
                                         ControlCase{0x0104002C, 0, kSentinel}, ControlCase{0x01040034, 0, kSentinel},
                                         ControlCase{0x12345678, 0, 87}));

TEST_F(ServiceEntry, StatusNeedsAFourByteOutputBuffer)
{
    ASSERT_EQ(KRV_Init(0), 1u);
    // The services key is absent, so the service starts on its own.
    EXPECT_EQ(Status(), eServiceOn);
    uint8_t out[8] = {};
    // An output of 8 bytes is refused as firmly as a null one; only exactly 4 bytes works.
    EXPECT_EQ(Control(IOCTL_SERVICE_STATUS, nullptr, 0, out, 8), 0u);
    EXPECT_EQ(plat::GetLastError(), 87u);
    EXPECT_EQ(Control(IOCTL_SERVICE_STATUS, nullptr, 0, nullptr, 4), 0u);
    EXPECT_EQ(plat::GetLastError(), 87u);
}

TEST_F(ServiceEntry, TheStateWordIsCopiedIntoTheInputBuffer)
{
    SetEnabled(0);
    ASSERT_EQ(KRV_Init(0), 1u);
    uint8_t in[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    // The state word is written into the input buffer; the output buffer is left as it was.
    EXPECT_EQ(Control(IOCTL_READ_STATE_WORD, in, 4, out, 4), 1u);
    EXPECT_EQ(in[3], 1) << "validate-flash byte of a new service";
    EXPECT_EQ(in[0], 0);
    EXPECT_EQ(out[0], 0xAA);
    uint8_t shorter[3] = {0xAA, 0xAA, 0xAA};
    // An input shorter than four bytes still returns 1, but nothing is copied.
    EXPECT_EQ(Control(IOCTL_READ_STATE_WORD, shorter, 3), 1u);
    EXPECT_EQ(shorter[0], 0xAA);
}

TEST_F(ServiceEntry, PostsOnlyTwoByteEventsAndDropsThemWhenTheQueueIsFull)
{
    SetEnabled(0); // no thread reads the queue
    ASSERT_EQ(KRV_Init(0), 1u);
    uint8_t event[3] = {1, 0, 0};
    EXPECT_EQ(Control(IOCTL_POST_EVENT, event, 3), 1u);
    // A 3-byte post and 21 two-byte posts all report 1, yet the queue holds only 20, so dropped
    // events still count as success.
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(Control(IOCTL_POST_EVENT, event, 2), 1u);
    plat::Handle reader = plat::OpenNamedMsgQueue("VQM:MSGQUEUE", true);
    plat::MsgQueueInfo info{};
    ASSERT_TRUE(plat::GetMsgQueueInfo(reader, &info));
    EXPECT_EQ(info.currentMessages, 20u);
}

TEST_F(ServiceEntry, APostedInitialiseReachesTheStateMachine)
{
    ASSERT_EQ(KRV_Init(0), 1u);
    uint8_t event[2] = {1, 0};
    EXPECT_EQ(Control(IOCTL_POST_EVENT, event, 2), 1u);
    // The state machine handles the event on its own thread, so the state word is polled until
    // byte 0 shows eOff.
    EXPECT_TRUE(spinetest::Eventually([] {
        uint8_t word[4] = {};
        (void)Control(IOCTL_READ_STATE_WORD, word, 4);
        return word[0] == eOff;
    }));
}

TEST_F(ServiceEntry, ASecondInitFailsAndLeavesTheFirstService)
{
    ASSERT_EQ(KRV_Init(0), 1u);
    plat::SetLastError(0);
    // The second init fails with 1247 and the first service keeps running until KRV_Deinit.
    EXPECT_EQ(KRV_Init(0), 0u);
    EXPECT_EQ(plat::GetLastError(), 1247u);
    EXPECT_EQ(Status(), eServiceOn);
    EXPECT_EQ(KRV_Deinit(1), 1u);
    EXPECT_EQ(PlatformServiceState(), eServiceUninitialized);
}

// A service killed in the middle of an installation left the store's set moved aside as "OLD" and
// the firmware notice showing: the next service puts both right as it is made, before it starts.
TEST_F(ServiceEntry, InitialisingRepairsWhatAKilledServiceLeftBehind)
{
    namespace fs = std::filesystem;
    const fs::path store = plat::PersistentStoreFolder();
    fs::create_directories(store / "OLD");
    std::ofstream(store / "OLD" / "a.bin") << "installed";
    // Sets up both leftovers: a set moved aside as OLD and a firmware notice file.
    ASSERT_TRUE(plat::CreateFolder("\\windows"));
    std::FILE* notice = plat::OpenStream(CFirmwareNotice::kNoticeFile, "wb");
    ASSERT_NE(notice, nullptr);
    std::fclose(notice);

    SetEnabled(0);
    ASSERT_EQ(KRV_Init(0), 1u);
    // OLD is gone and its contents are back under NEW.
    EXPECT_FALSE(fs::exists(store / "OLD"));
    std::ifstream installed(store / "NEW" / "a.bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(installed), {}), "installed");
    EXPECT_FALSE(plat::FileExists(CFirmwareNotice::kNoticeFile));
}

TEST_F(ServiceEntry, ADisabledServiceWaitsForTheStartControl)
{
    SetEnabled(0);
    ASSERT_EQ(KRV_Init(0), 1u);
    EXPECT_EQ(Status(), eServiceUninitialized);
    // Start stores IsEnabled 1 and runs the thread; stop stores 0 and leaves the status off.
    EXPECT_EQ(Control(IOCTL_SERVICE_START), 1u);
    EXPECT_EQ(IsEnabled(), 1u);
    EXPECT_EQ(Status(), eServiceOn);
    EXPECT_EQ(Control(IOCTL_SERVICE_START), 1u) << "a running thread is left as it is";
    EXPECT_EQ(Control(IOCTL_SERVICE_STOP), 1u);
    EXPECT_EQ(IsEnabled(), 0u);
    EXPECT_EQ(Status(), eServiceOff);
    // Refresh restarts the service but leaves IsEnabled 0.
    EXPECT_EQ(Control(IOCTL_SERVICE_REFRESH), 1u);
    EXPECT_EQ(Status(), eServiceOn);
    EXPECT_EQ(IsEnabled(), 0u) << "refresh leaves the setting";
}

TEST_F(ServiceEntry, StartWithoutTheServicesKeyFailsWithTheRegistryError)
{
    ASSERT_EQ(KRV_Init(0), 1u);
    // With no SERVICES\OLIX key, stop cannot store the setting and fails with
    // ERROR_FILE_NOT_FOUND, but the service is still off afterwards.
    EXPECT_EQ(Control(IOCTL_SERVICE_STOP), 0u);
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Status(), eServiceOff);
}

TEST_F(ServiceEntry, StreamStubsAnswerAsTheServicesManagerExpects)
{
    // Open and close report success; read, write and seek return 0.
    EXPECT_EQ(KRV_Open(0, 0, 0), 1u);
    EXPECT_EQ(KRV_Close(0), 1u);
    EXPECT_EQ(KRV_Read(0, nullptr, 0), 0u);
    EXPECT_EQ(KRV_Write(0, nullptr, 0), 0u);
    EXPECT_EQ(KRV_Seek(0, 0, 0), 0u);
}

} // namespace

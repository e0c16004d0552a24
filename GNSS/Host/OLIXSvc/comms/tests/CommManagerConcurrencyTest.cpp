// The communication manager while its port threads run: torn down with the module stream still
// flowing into a mirror or a passthrough partner, settings read while they change, and a stop that
// comes while the lazy opener has work queued.
#include "CommManagerFixture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using namespace olixtest;

constexpr uint32_t kModule = 7;
constexpr uint32_t kPartner = 0;
constexpr uint32_t kMirror = 4;
constexpr uint32_t kLazy = 5;

using CommManagerConcurrencyTest = CommManagerFixture;

struct TeardownCase {
    const char* name;
    uint32_t mode;
    uint32_t copyPort; // the port whose object the module's reader writes into
};

void PrintTo(const TeardownCase& c, std::ostream* out)
{
    *out << c.name;
}

class CommManagerTeardown : public CommManagerConcurrencyTest, public testing::WithParamInterface<TeardownCase> {};

// The copy port has a lower index than the module port, so a teardown in index order would delete
// its object while the module's reader still writes into it (AddressSanitizer: use after free).
TEST_P(CommManagerTeardown, TearingDownWithTheModuleStreamFlowingFreesNothingInUse)
{
    table[kMirror].portType = ePortTypeFile;
    Make();
    ASSERT_TRUE(comm->OpenRemainingPorts());
    ASSERT_TRUE(comm->OpenOLIXPort());
    comm->SetMode(GetParam().mode, false);
    // Far more than the reader copies before the teardown begins; zeros hold no module frame.
    Port(kModule).Memory()->Feed(MemoryPort::Bytes(2 << 20, 0));
    ASSERT_TRUE(Port(GetParam().copyPort).Memory()->WaitWritten([](const MemoryPort::Bytes& b) { return !b.empty(); }));
    comm.reset();
}

INSTANTIATE_TEST_SUITE_P(Copies, CommManagerTeardown,
    testing::Values(TeardownCase{"PassthroughPartner", eCommPassthrough, kPartner},
        TeardownCase{"HostModeMirror", eCommHost, kMirror}),
    [](const testing::TestParamInfo<TeardownCase>& info) { return std::string(info.param.name); });

TEST_F(CommManagerConcurrencyTest, SettingsAreReadWholeWhileAClientChangesThem)
{
    Make();
    ASSERT_TRUE(comm->OpenRemainingPorts());
    const CommPortSettings slow{2, 7, 3, 0, 0, 0};
    const CommPortSettings fast{2, 12, 2, 1, 1, 0};
    ASSERT_TRUE(comm->SetPortSettings(1, slow));
    std::atomic<bool> changing{true};
    std::thread client([&] {
        for (int i = 0; i < 5000; ++i)
            (void)comm->SetPortSettings(1, i % 2 ? fast : slow);
        changing = false;
    });
    int torn = 0;
    while (changing) {
        CommPortSettings seen;
        ASSERT_TRUE(comm->GetPortSettings(1, seen));
        torn += seen != slow && seen != fast;
    }
    client.join();
    EXPECT_EQ(torn, 0);
}

// A stop that follows a start at once, again and again: once CloseClientPorts has returned, the
// lazy port stays closed, whatever pass the opener still had queued.
TEST_F(CommManagerConcurrencyTest, NoQueuedLazyPassReopensAPortAfterAStop)
{
    table[kLazy].portType = ePortTypeGPSer2;
    table[kLazy].portFlags = ePortFlagLazy;
    Make();
    std::atomic<bool> barred{false};
    std::atomic<int> opensWhileBarred{0};
    Port(kLazy).barred = &barred;
    Port(kLazy).opensWhileBarred = &opensWhileBarred;
    for (int cycle = 0; cycle < 300; ++cycle) {
        barred = false;
        comm->OpenRemainingPorts();
        ASSERT_TRUE(comm->CloseClientPorts());
        barred = true;
    }
    comm.reset(); // waits for the opener
    EXPECT_EQ(opensWhileBarred, 0);
}

} // namespace

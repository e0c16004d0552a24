// The start-up's satellite cursor on its own, with no module and no manager: which systems the walk
// visits for the platform the module reported, and where it ends.
#include "ChainHelpers.h"
#include "ReceiverOverSender.h"

#include "Host/OLIXSvc/control/ModuleStartup.h"
#include "Host/OLIXSvc/module-protocol/PlatformPackets.h"
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"

#include <memory>
#include <optional>

namespace controltest {
namespace {

// System indices of the cursor.
constexpr uint8_t kGpsIndex = 0, kSbasIndex = 1, kGlonassIndex = 2, kGalileoIndex = 3, kQzssIndex = 4, kBeiDouIndex = 5;

// Drives CModuleStartup's satellite cursor directly, over a receiver state into which the tests
// put a platform packet or leave it out.
class SatelliteWalk : public ReceiverOverSender {
protected:
    void SetUp() override
    {
        // The command sender stays waiting, so nothing the start-up might send goes out.
        SetUpReceiver(false);
        zemp = std::make_unique<CZEMPOutputHandler>(comm.get(), files.get());
        // The start-up holds references to the state, handler, port, host and ZEMP handler, so it
        // is built after them all.
        startup = std::make_unique<CModuleStartup>(*state, *handler, *comm, host, *zemp, nullptr, nullptr, [] {});
    }
    void TearDown() override
    {
        // The start-up goes first, then the ZEMP handler, so neither outlives the state and files
        // that the base TearDown releases.
        startup.reset();
        zemp.reset();
        ReceiverOverSender::TearDown();
    }

    void StorePlatform(uint32_t capabilities)
    {
        // The pooled packet is cast to the platform packet, so 18/0 must give one from the pool or
        // the cast throws.
        StoreModulePacket(18, 0, [&](COLIXPacketBase& packet) {
            dynamic_cast<CPlatformPacket&>(packet).GetRecord().capabilities = capabilities;
        });
    }

    std::unique_ptr<CZEMPOutputHandler> zemp;
    std::unique_ptr<CModuleStartup> startup;
};

TEST_F(SatelliteWalk, VisitsOnlyThePlatformsSystemsAndWrapsToTheFirstGpsSatellite)
{
    struct Case {
        const char* what;
        std::optional<uint32_t> platform; // none: no platform packet stored
        uint8_t system, satellite;         // the cursor before
        uint8_t nextSystem, nextSatellite; // and after
        bool wrapped;
    };
    const Case cases[] = {
        {"next satellite of the system", kGps, kGpsIndex, 31, kGpsIndex, 32, false},
        {"GLONASS follows GPS", kGps | kGlonass, kGpsIndex, 32, kGlonassIndex, 1, false},
        {"unsupported systems are passed over", kGps | kBeiDou, kGpsIndex, 32, kBeiDouIndex, 1, false},
        {"QZSS follows GLONASS", kAllSystems, kGlonassIndex, 24, kQzssIndex, 193, false},
        {"Galileo follows QZSS", kAllSystems, kQzssIndex, 197, kGalileoIndex, 1, false},
        {"SBAS follows BeiDou", kAllSystems, kBeiDouIndex, 30, kSbasIndex, 120, false},
        {"SBAS ends the walk", kAllSystems, kSbasIndex, 158, kGpsIndex, 1, true},
        {"without a platform only GPS is walked", std::nullopt, kGpsIndex, 32, kGpsIndex, 1, true},
    };
    // The order the cases show: GPS, GLONASS, QZSS, Galileo, BeiDou, SBAS, then back to GPS
    // satellite 1 with a true return.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied before each case, so the platform stored for one case never reaches the next,
        // above all the case without one.
        state->ReleaseAll();
        if (c.platform)
            StorePlatform(*c.platform);
        // GetNextSV changes both values in place, so copies go in and are checked after the call.
        uint8_t system = c.system, satellite = c.satellite;
        EXPECT_EQ(startup->GetNextSV(system, satellite), c.wrapped);
        EXPECT_EQ(system, c.nextSystem);
        EXPECT_EQ(satellite, c.nextSatellite);
    }
    EXPECT_FALSE(log.Contains("Startup: GetNextSV!"));
}

TEST_F(SatelliteWalk, AnUnknownSystemIndexEndsTheWalkWithALine)
{
    StorePlatform(kAllSystems);
    uint8_t system = 6, satellite = 4;
    // Index 6 is past the six system indices, so the walk ends and the cursor goes back to GPS
    // satellite 1, as at a normal wrap.
    EXPECT_TRUE(startup->GetNextSV(system, satellite));
    EXPECT_EQ(system, kGpsIndex);
    EXPECT_EQ(satellite, 1);
    EXPECT_EQ(log.Count("Startup: GetNextSV! (0/6/5)"), 1u);
}

} // namespace
} // namespace controltest

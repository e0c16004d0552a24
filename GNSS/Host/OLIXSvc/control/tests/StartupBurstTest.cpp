// A module that volunteers ephemerides while the start-up asks for them: every answer to a request
// comes with more ephemeris packets of its own. Those must not let the request walk run ahead of
// the answers and use up the command sender's packets: every satellite is asked for.
#include "ChainFixture.h"

#include <set>
#include <utility>

namespace controltest {
namespace {

using devices::ModuleFrame;

constexpr uint32_t kVirtualModuleSatellites = 32 + 24 + 39; // GPS, GLONASS and SBAS
constexpr int kVolunteered = 3;                                 // ephemerides sent with each answer

devices::EphemerisPayload Ephemeris(uint8_t subId, uint8_t satellite, uint8_t systemIndex)
{
    devices::EphemerisPayload ephemeris;
    ephemeris.subId = subId, ephemeris.satellite = satellite, ephemeris.systemIndex = systemIndex;
    return ephemeris;
}

using StartupBurst = ChainFixture;

TEST_F(StartupBurst, VolunteeredEphemeridesLoseNoNavigationRequest)
{
    module->SetHook([](const ModuleFrame& command) -> std::optional<std::vector<Frame>> {
        if (command.id != 206 || command.payload.size() < 2)
            return std::nullopt;
        std::vector<Frame> frames = {devices::EncodeModulePacket(Ephemeris(command.subId, command.payload[0], command.payload[1]))};
        for (int i = 0; i < kVolunteered; ++i)
            frames.push_back(devices::EncodeModulePacket(Ephemeris(0, static_cast<uint8_t>(1 + i), 0)));
        return frames;
    });
    StartChain();
    ASSERT_TRUE(RunStartup()) << olixtest::LogText(log);

    // A slow answer may be asked for again; what counts is that no satellite is left out.
    std::set<std::pair<uint8_t, uint8_t>> asked; // module system code and satellite of each 206
    for (const ModuleFrame& command : module->Commands())
        if (command.id == 206 && command.payload.size() >= 2)
            asked.emplace(command.subId, command.payload[0]);
    EXPECT_EQ(asked.size(), kVirtualModuleSatellites) << olixtest::LogText(log);
    EXPECT_FALSE(log.Contains("Error retrieving free OLIXPacketOut!"));
    EXPECT_FALSE(log.Contains("Queue Full"));
}

} // namespace
} // namespace controltest

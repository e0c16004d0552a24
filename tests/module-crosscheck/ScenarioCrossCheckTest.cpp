// The built-in tracking scenario, read by the service's codecs: every frame becomes a packet.
#include "CrossCheck.h"

#include "Devices/VirtualModule.h"
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"

#include <map>

namespace {

// Builds the eight-epoch tracking scenario and passes every frame through the service's parser.
// Each frame must parse and yield a payload.
TEST(ScenarioCrossCheck, EveryFrameOfTheTrackingScenarioParses)
{
    const uint32_t epochs = 8;
    const devices::ModuleScenario scenario = devices::ModuleScenario::Tracking(epochs);
    ASSERT_EQ(scenario.epochs.size(), epochs);
    // Tallies packets by id over all epochs. The tally must match the expected table exactly, so
    // an extra or a missing packet type fails.
    std::map<uint32_t, int> count;
    // Starts at zero, so the first fix must carry a positive time of week, and each later fix must
    // be strictly later.
    uint32_t lastFixTime = 0;
    for (size_t e = 0; e < epochs; ++e) {
        SCOPED_TRACE(e);
        std::vector<uint32_t> ids;
        for (const devices::FrameBytes& frame : scenario.epochs[e]) {
            const auto packet = crosscheck::ServicePacket(frame);
            ASSERT_TRUE(packet);
            ids.push_back(packet->GetId());
            ++count[packet->GetId()];
            void* record = nullptr;
            ASSERT_TRUE(packet->GetPayload(&record));
            // Id 3 is a fix. It must be sub id 1, use more than three satellites and report
            // dimension 1.
            if (packet->GetId() == 3) {
                const auto* fix = static_cast<const FixRecord*>(record);
                EXPECT_EQ(packet->GetSubId(), 1u);
                EXPECT_GT(fix->usedCount, 3);
                EXPECT_EQ(fix->dimension, 1);
                EXPECT_GT(fix->timeOfWeek, lastFixTime);
                lastFixTime = fix->timeOfWeek;
            }
        }
        // Each epoch closes with its fix or no fix, as a recorded epoch does.
        const bool fixed = e >= devices::ModuleScenario::kTrackingNoFixEpochs;
        EXPECT_EQ(ids.back(), fixed ? 3u : 2u);
    }
    // Six id-3 and two id-2 packets over eight epochs agree with two leading epochs without a fix.
    const std::map<uint32_t, int> expected{{2, 2}, {3, 6}, {4, 6}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {10, 2}, {11, 2},
        {14, 6}, {15, 8}, {16, 8}, {18, 1}, {19, 1}, {22, 1}, {23, 1}, {26, 1}, {34, 1}, {38, 1}};
    EXPECT_EQ(count, expected);
}

} // namespace

#pragma once
// One test's world: its own data root, the library loaded by name, and a view of the shared section.
#include "SectionView.h"
#include "SenslinkLibrary.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <vector>

namespace senslink::test {

class SenslinkFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lib.Complete()) << lib.Error(); }

    // A client slot of this process subscribed to `mask`.
    int32_t Subscribe(uint32_t mask)
    {
        const int32_t slot = lib.ClientInit();
        EXPECT_GE(slot, 0);
        EXPECT_EQ(lib.ClientSetSensorMask(slot, mask), 1);
        return slot;
    }

    // The time stamps of every event queued to `slot`, each released.
    std::vector<int64_t> Drain(int32_t slot)
    {
        std::vector<int64_t> stamps;
        while (SensorEvtData* event = lib.ClientGetNextEventData(slot)) {
            stamps.push_back(event->timestamp);
            lib.ClientReleaseEventData(event);
        }
        return stamps;
    }

    olixtest::TempDataRoot root;
    SenslinkLibrary lib;
    SectionView section;
};

// Time stamps of events posted at the given milliseconds.
inline std::vector<int64_t> Stamps(std::initializer_list<int64_t> ms)
{
    std::vector<int64_t> stamps;
    for (int64_t m : ms)
        stamps.push_back(m * 1000000);
    return stamps;
}

} // namespace senslink::test

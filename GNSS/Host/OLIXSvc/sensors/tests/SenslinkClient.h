#pragma once
// A Senslink client of the test process, made as an application makes one: its mask moves the
// engines' subscriber counts in the shared section and sets the engines' named events.
#include "SenslinkLibrary.h"

#include <gtest/gtest.h>

namespace olixtest {

class SenslinkClient {
public:
    // Claims a slot on first use; `mask` is what Subscribe asks for.
    explicit SenslinkClient(uint32_t mask) : m_mask(mask) {}

    void Subscribe() { SetMask(m_mask); }
    void Leave() { SetMask(0); }

private:
    void SetMask(uint32_t mask)
    {
        ASSERT_TRUE(m_library.Complete()) << m_library.Error();
        if (m_slot < 0)
            m_slot = m_library.ClientInit();
        ASSERT_GE(m_slot, 0);
        ASSERT_EQ(m_library.ClientSetSensorMask(m_slot, mask), 1);
    }

    senslink::test::SenslinkLibrary m_library;
    uint32_t m_mask;
    int32_t m_slot = -1;
};

} // namespace olixtest

/*
 * Maps the shared section by its name for the test's own reads, and counts the pool entries whose
 * reference count is above 0.
 */
#include "SectionView.h"

#include <gtest/gtest.h>

namespace senslink::test {

SectionView::SectionView()
{
    if (m_section.Open(kSectionName, sizeof(SensorExchangeSection)))
        m_data = static_cast<SensorExchangeSection*>(m_section.Data());
    else
        ADD_FAILURE() << "cannot map the shared section";
}

int SectionView::HeldEntries() const
{
    int held = 0;
    for (const SensorEvtData& entry : m_data->pool)
        held += entry.refCount > 0;
    return held;
}

} // namespace senslink::test

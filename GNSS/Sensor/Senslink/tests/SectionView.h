#pragma once
// The test's own mapping of the shared section, to look at what the library did inside it.
#include "Sensor/Senslink/ExchangeSection.h"

#include "Platform/SharedSection.h"

namespace senslink::test {

class SectionView {
public:
    SectionView();

    SensorExchangeSection& operator*() const { return *m_data; }
    SensorExchangeSection* operator->() const { return m_data; }

    // Entries that some ring or client still holds.
    int HeldEntries() const;

private:
    plat::SharedSection m_section;
    SensorExchangeSection* m_data = nullptr;
};

} // namespace senslink::test

#include "Sensor/Senslink/ExchangeSection.h"

#include "Platform/SharedSection.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace senslink {
namespace {

// Mapped on first use and kept while the library is loaded.
struct MappedSection {
    std::mutex lock;
    plat::SharedSection section;
};

MappedSection& Mapping()
{
    static MappedSection mapping;
    return mapping;
}

std::atomic_ref<int32_t> HighWater(SensorExchangeSection& section)
{
    return std::atomic_ref<int32_t>(section.slotHighWater);
}

} // namespace

SensorExchangeSection* Section()
{
    MappedSection& mapping = Mapping();
    std::lock_guard<std::mutex> guard(mapping.lock);
    if (!mapping.section.IsOpen() && !mapping.section.Open(kSectionName, sizeof(SensorExchangeSection)))
        return nullptr;
    return static_cast<SensorExchangeSection*>(mapping.section.Data());
}

int32_t SlotsInUse(SensorExchangeSection& section)
{
    return std::clamp(HighWater(section).load(), 0, kSlotCount);
}

// Two clients claiming slots 3 and 4 at once must end with the count at 5 whatever their order, so the
// count only ever moves up to a slot's end.
void RaiseHighWater(SensorExchangeSection& section, int32_t slot)
{
    auto count = HighWater(section);
    int32_t seen = count.load();
    while (seen < slot + 1 && !count.compare_exchange_weak(seen, slot + 1)) {
    }
}

// Lowers the count only while this slot is its top; a higher claim made meanwhile keeps it up.
void LowerHighWater(SensorExchangeSection& section, int32_t slot)
{
    int32_t expected = slot + 1;
    HighWater(section).compare_exchange_strong(expected, slot);
}

} // namespace senslink

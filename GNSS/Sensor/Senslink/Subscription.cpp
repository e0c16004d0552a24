/*
 * Keeps each client slot's sensor mask and two section-wide subscriber counts in step with every
 * mask change: one count for the range bit and one for all other bits. When a count rises to 1 it
 * sets its engine's enable event, and when it falls to 0 it sets the disable event, so an engine
 * hears only of its first and last subscriber.
 */
#include "Sensor/Senslink/Subscription.h"

#include "Sensor/Senslink/SlotRing.h"

#include "Platform/Event.h"
#include "Platform/Interlocked.h"

#include <atomic>

namespace senslink {
namespace {

struct Engine {
    const char* enableEvent;
    const char* disableEvent;
};

constexpr Engine kSensorEngine{"SENSORHOST:EnableSensorEngine", "SENSORHOST:DisableSensorEngine"};
constexpr Engine kLaserEngine{"LASERHOST:EnableLaserEngine", "LASERHOST:DisableLaserEngine"};

// Sets the engine's named auto-reset event; it is lost when no host has it open, as it always was.
bool SignalEngine(const Engine& engine, bool on)
{
    plat::Handle event = plat::CreateEvent(false, false, on ? engine.enableEvent : engine.disableEvent);
    return event && plat::SetEvent(event);
}

// Counts only a switch between holding none and holding some of the engine's bits; a mask that
// just trades one sensor bit for another changes no count.
void FollowSubscriber(int32_t& subscribers, const Engine& engine, bool had, bool has)
{
    if (has && !had && plat::InterlockedIncrement(&subscribers) == 1)
        SignalEngine(engine, true);
    else if (had && !has && plat::InterlockedDecrement(&subscribers) == 0)
        SignalEngine(engine, false);
}

std::atomic_ref<uint32_t> MaskOf(ClientSlot& slot)
{
    return std::atomic_ref<uint32_t>(slot.mask);
}

} // namespace

void ApplyMask(SensorExchangeSection& section, int32_t slot, uint32_t mask)
{
    auto stored = MaskOf(section.slots[slot]);
    const uint32_t old = stored.load();
    FollowSubscriber(section.rangeSubscribers, kLaserEngine, old & kRangeBit, mask & kRangeBit);
    FollowSubscriber(section.sensorSubscribers, kSensorEngine, old & ~kRangeBit, mask & ~kRangeBit);
    stored.store(mask);
}

int32_t FreeSlot(SensorExchangeSection& section, int32_t slot)
{
    // Zeroing the mask first lets the counts drop and the disable events be set before the slot's
    // ring is emptied and the slot given up.
    ApplyMask(section, slot, 0);
    SlotRing(section, slot).Clear();
    LowerHighWater(section, slot);
    return DecrementToZero(section.slots[slot].inUse);
}

bool Wants(SensorExchangeSection& section, int32_t slot, int32_t sensorIndex)
{
    ClientSlot& client = section.slots[slot];
    return sensorIndex >= 0 && sensorIndex < 32 && std::atomic_ref<int32_t>(client.inUse).load() != 0 &&
           (MaskOf(client).load() >> sensorIndex & 1u);
}

} // namespace senslink

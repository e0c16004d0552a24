#pragma once
// A client slot's subscription: its mask, the engine subscriber counts that follow the masks of all
// slots, and the slot's release. Callers hold the slot's mutex.
#include "Sensor/Senslink/ExchangeSection.h"

namespace senslink {

// Stores the slot's new mask. The first subscriber of an engine sets its enable event, the last one
// to leave its disable event.
void ApplyMask(SensorExchangeSection& section, int32_t slot, uint32_t mask);

// Empties the slot's subscription and ring and frees it; the slot's in-use count afterwards.
int32_t FreeSlot(SensorExchangeSection& section, int32_t slot);

// Whether the slot, claimed, wants events of `sensorIndex`.
bool Wants(SensorExchangeSection& section, int32_t slot, int32_t sensorIndex);

} // namespace senslink

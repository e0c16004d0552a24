#pragma once
// What the virtual module puts on the line when it shows a fault: its fatal error packet, a burst of
// debug strings from its tasks, a performance report (histogram and timers), or bytes that are no
// frame at all. Silence and speaking again put nothing on the line.
#include "Devices/SkyScenario.h"

#include <cstdint>
#include <vector>

namespace devices {

std::vector<uint8_t> FaultBytes(SkyEvent event);

} // namespace devices

#pragma once
// The tables a sensor board carries in its memory as it leaves the factory, which the module's boot
// monitor reads out for the service: 1 the board's identification, 2 its factory calibration (the
// 324-byte record of 81 little-endian floats whose models undo the board's own sensor errors, made at
// 21 degrees, every alignment the identity), 3 its alignment (136 bytes; floats 21 to 24 the second
// alignment quaternion, the identity).
#include "Devices/SensorMotionScenario.h"

#include <cstdint>
#include <vector>

namespace devices {

// Table `table` (1 to 3) of a board with the scenario's sensor errors; empty for any other number.
std::vector<uint8_t> FactoryBoardTable(uint8_t table, const SensorMotionScenario& scenario);

} // namespace devices

#pragma once
// The module's measurement interval, which is also the time between two of its fixes.
#include <cstdint>

// Milliseconds between measurements at the configured rate OLIX_MEAS_RATE: 2, 5 and 10 Hz are the
// rates the module runs at; any other value gives 1000.
uint16_t ConfiguredMeasurementIntervalMs();

#pragma once
// The default devices of the sensor accessories: each opening of the sensor board port "IUA4:" or the
// rangefinder port "MME1:" (when the device table maps them to no other device) reaches a virtual
// device of its own behind a serial line, playing the built-in motion scenario or range list; the
// USB host controller "HCD1:" takes its I/O controls.
#include <cstdint>
#include <vector>

namespace devices {

class SensorAccessoryDevices {
public:
    static void Register();
    // The ranges the rangefinder plays, in order and again (VirtualRangefinder::kNoMeasurement where
    // nothing is hit).
    static const std::vector<uint32_t>& BuiltInRanges();
};

} // namespace devices

#pragma once
// The sensor board port's default device: each opening of "IUA4:" (when the device table maps it to
// no other device) reaches a virtual sensor board of its own, playing the built-in motion scenario,
// behind a serial line.
#include <string>

namespace devices {

class SensorBoardDevice {
public:
    static void Register(const std::string& deviceName = "IUA4:");
};

} // namespace devices

#pragma once
// The module port's default device: each opening of the module port's name ("IUA2:", when the device
// table maps it to no other device) reaches a virtual module of its own behind a serial line. The
// module plays the sky of the scenario file "devices/sky.txt" under the data root (the built-in sky
// when there is none; when the file does not hold, the reason is appended to "devices/sky-errors.txt"
// and the built-in sky plays) and follows the power line of "GNS1:".
#include "Devices/SkyScenario.h"

#include <string>

namespace devices {

class SkyModuleDevice {
public:
    static constexpr char kScenarioFile[] = "sky.txt";
    static constexpr char kErrorFile[] = "sky-errors.txt";

    static void Register(const std::string& deviceName = "IUA2:");
    // The sky of the data root's scenario file, or the built-in one.
    static SkyScenario ScenarioOfDataRoot();
};

} // namespace devices

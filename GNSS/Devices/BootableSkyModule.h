#pragma once
// The module port's device when the service boots the module itself: one GNSS module for the
// process behind "IUA2:" (its boot port and its module port alike). Its boot side (boot ROM, boot
// monitor, flash under the data root) follows "GNS1:"; the application it starts plays the sky of
// the data root, announces the version of the image it was started from and marks its fix frames
// for a watcher that asked (FixFrameMarks).
#include "Devices/VirtualModuleBoot.h"

#include <string>

namespace devices {

class BootableSkyModule {
public:
    static void Register(const std::string& deviceName = "IUA2:");
    // The application such a module starts.
    static VirtualModuleBoot::Application SkyApplication();
};

} // namespace devices

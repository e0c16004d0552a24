#pragma once
// The module port's device when the service boots the module itself: one GNSS module for the
// process behind "IUA2:" (its boot port and its module port alike). Its boot side (boot ROM, boot
// monitor, flash under the data root) follows "GNS1:"; the application it starts plays the sky of
// the data root, announces the version of the image it was started from, and marks its fix frames
// and records its line for a watcher that asked (FixFrameMarks, ModuleLineRecord); its monitor
// answers for the sensor board's tables: the default board's factory tables (SensorBoardTables.h),
// each replaced by the file named by BoardTableFile in the data root's devices when there is one.
// Empty files make a board without tables.
#include "Devices/VirtualModuleBoot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace devices {

class BootableSkyModule {
public:
    static void Register(const std::string& deviceName = "IUA2:");
    // The application such a module starts.
    static VirtualModuleBoot::Application SkyApplication();
    // The tables a board carries: 1 its identification, 2 its factory calibration, 3 its alignment.
    static constexpr uint8_t kBoardTables = 3;
    static std::string BoardTableFile(uint8_t table);
    // Table `table` as the monitor answers it now: the file's bytes, else the default board's.
    static std::vector<uint8_t> BoardTable(uint8_t table);
};

} // namespace devices

#pragma once
// When each fix frame left the virtual module, for a watcher in another process (a benchmark that
// times the service from the module's last byte). The watcher asks for the marks by creating the
// empty file "devices/fix-marks.bin" under the data root before the module's application starts;
// from then on every fix frame (the full fix, id 3, and the RTK fix, id 37) appends one record when
// its last byte is on the line:
//   time of week (u32, ms) | frame id (u8) | sent (i64, ns of the monotonic clock) | module CPU (i64, ns)
// little-endian, 21 bytes. The module CPU is that of the thread playing the epochs, so that the
// watcher can tell the simulated module's own work from the service's.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace devices {

class VirtualModule;

struct FixFrameMark {
    uint32_t timeOfWeekMs = 0;
    uint8_t frameId = 0;
    int64_t sentNs = 0;
    int64_t moduleCpuNs = 0;
};

class FixFrameMarks {
public:
    static constexpr char kFile[] = "fix-marks.bin";
    static constexpr size_t kRecordSize = 21;
    static constexpr uint8_t kFixId = 3, kRtkFixId = 37;

    // Marks the module's fix frames when the data root's file exists; otherwise leaves it alone.
    static void Watch(VirtualModule& module);
    // The whole records of a marks file, oldest first.
    static std::vector<FixFrameMark> Read(const std::filesystem::path& file);
};

} // namespace devices

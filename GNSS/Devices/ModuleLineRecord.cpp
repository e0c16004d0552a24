/*
 * Hooks the module's line reads to a record file, but only when one was requested.
 */
#include "Devices/ModuleLineRecord.h"

#include "Devices/DeviceRecordFile.h"
#include "Devices/VirtualModule.h"

#include <cstdio>
#include <memory>

namespace devices {

void ModuleLineRecord::Watch(VirtualModule& module)
{
    const std::shared_ptr<FILE> file = OpenRequestedRecord(kFile);
    if (!file)
        return;
    // The callback holds the shared file, which keeps it open while the module lives, and it
    // flushes each chunk so the other process sees it promptly.
    module.OnBytesRead([file](std::span<const uint8_t> bytes) {
        (void)std::fwrite(bytes.data(), 1, bytes.size(), file.get());
        (void)std::fflush(file.get());
    });
}

} // namespace devices

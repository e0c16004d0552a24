/*
 * Writes and reads fix-frame mark records: Watch hooks the module's frame-sent callback only when
 * the marks file already exists, and Read decodes a finished file back into marks.
 */
#include "Devices/FixFrameMarks.h"

#include "Devices/DeviceRecordFile.h"
#include "Devices/VirtualModule.h"
#include "Platform/LittleEndian.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>

namespace devices {

namespace {

int64_t Nanoseconds(clockid_t clock)
{
    // Zeroed first, so a failing clock_gettime yields 0 rather than garbage.
    timespec now{};
    (void)clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

void FixFrameMarks::Watch(VirtualModule& module)
{
    const std::shared_ptr<FILE> file = OpenRequestedRecord(kFile);
    if (!file)
        return;
    // The lambda holds the shared_ptr, so the file stays open as long as the module keeps this
    // callback.
    module.OnFrameSent([file](uint8_t id, uint32_t timeOfWeekMs) {
        if (id != kFixId && id != kRtkFixId)
            return;
        const int64_t sent = Nanoseconds(CLOCK_MONOTONIC);
        uint8_t record[kRecordSize];
        plat::StoreLe<uint32_t>(record, timeOfWeekMs);
        record[4] = id;
        plat::StoreLe<uint64_t>(record + 5, static_cast<uint64_t>(sent));
        // This is the CPU time of whichever thread runs the callback, taken after the monotonic
        // stamp.
        plat::StoreLe<uint64_t>(record + 13, static_cast<uint64_t>(Nanoseconds(CLOCK_THREAD_CPUTIME_ID)));
        (void)std::fwrite(record, 1, sizeof record, file.get());
        (void)std::fflush(file.get());
    });
}

std::vector<FixFrameMark> FixFrameMarks::Read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<FixFrameMark> marks;
    // Only whole records count: a 50-byte file gives two marks and its last 8 bytes are ignored,
    // and a missing file gives none.
    for (size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
        const uint8_t* record = bytes.data() + at;
        marks.push_back({plat::LoadLe<uint32_t>(record), record[4], static_cast<int64_t>(plat::LoadLe<uint64_t>(record + 5)),
            static_cast<int64_t>(plat::LoadLe<uint64_t>(record + 13))});
    }
    return marks;
}

} // namespace devices

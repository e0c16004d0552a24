#pragma once
// Waits until the file writer of a file manager has carried out everything queued before the call,
// closes included: the writer takes its queue in order, so once a line queued now is on disk, all
// that came before it is done.
#include "Host/OLIXSvc/core/FileManager.h"
#include "support/OptionFiles.h"
#include "support/WaitFor.h"

#include <atomic>
#include <string>

inline bool WriterCaughtUp(CFileManager& files)
{
    static std::atomic<int> marks{0};
    const std::string mark = "caught up " + std::to_string(++marks);
    CLogFile* file = files.CreateFile(eFileTextWrite);
    const bool queued = file && file->Open("\\", "WriterMark.txt") && file->WriteText(mark.c_str());
    files.ReleaseFile(file);
    return queued && olixtest::WaitFor([&] {
        const std::vector<uint8_t> held = olixtest::ReadDataFile("\\WriterMark.txt");
        return std::string(held.begin(), held.end()) == mark;
    });
}

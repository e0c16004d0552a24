// olix-frames: lists the module frames of a file or a device.
#include "FrameLister.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Platform/ProgramOptions.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

constexpr const char* kUsage =
    "Usage: olix-frames [--root DIR] [--fields] FILE|DEVICE\n"
    "Lists the module frames read from FILE (a raw capture or a \".olx\" record file) or from a\n"
    "device path, one line per frame: id, sub-ID, payload length and the packet's own description.\n"
    "Frames that fail their checks are reported on standard error.\n"
    "  --fields    below each decoded packet, every field of its payload by name\n"
    "  --root DIR  taken like every program's; FILE is opened as given and no data root is needed\n"
    "  --help      this text\n";

void PrintLogLine(void*, uint32_t, const char* text)
{
    // Reporter messages, among them the frames that fail their checks, go to standard error, so
    // standard output holds only the listing.
    std::fputs(text, stderr);
}

bool HasOption(int argc, char** argv, const char* option)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // eOptional lets the program run without a data root, since FILE is opened as given.
    if (const int exitCode = plat::TakeProgramOptions(argc, argv, "olix-frames", kUsage, 2, plat::RootUse::eOptional);
        exitCode >= 0)
        return exitCode;
    const bool fields = HasOption(argc, argv, "--fields");
    // --fields may stand before or after the path, making three arguments; any other count is a
    // usage error.
    if (argc != (fields ? 3 : 2)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* path = std::strcmp(argv[1], "--fields") == 0 ? argv[2] : argv[1];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "olix-frames: cannot open %s\n", path);
        return 1;
    }
    // The listener is set before listing, so messages raised during parsing reach PrintLogLine;
    // the instance is deleted afterwards.
    CReporter::GetInstance()->SetListener(&PrintLogLine, nullptr);
    const unsigned frames = ListFrames(in, stdout, fields);
    // The count goes to standard error, and the exit status is 0 even when no frame was found.
    std::fprintf(stderr, "%u frames\n", frames);
    CReporter::DeleteInstance();
    return 0;
}

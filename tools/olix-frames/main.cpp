// olix-frames: lists the module frames of a file or a device.
#include "FrameLister.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Platform/DataRoot.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr const char* kUsage =
    "Usage: olix-frames [--root DIR] FILE|DEVICE\n"
    "Lists the module frames read from FILE (for example a \".olx\" record file) or from a device\n"
    "path, one line per frame: id, sub-ID, payload length and the packet's own description.\n"
    "Frames that fail their checks are reported on standard error.\n"
    "  --root DIR  data root of the service (else OLIX_ROOT); FILE is opened as given\n"
    "  --help      this text\n";

void PrintLogLine(void*, uint32_t, const char* text)
{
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
    if (HasOption(argc, argv, "--help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (HasOption(argc, argv, "--root")) {
        std::string error;
        if (!plat::ApplyRootOption(argc, argv, error)) {
            std::fprintf(stderr, "olix-frames: %s\n", error.c_str());
            return 2;
        }
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "olix-frames: cannot open %s\n", argv[1]);
        return 1;
    }
    CReporter::GetInstance()->SetListener(&PrintLogLine, nullptr);
    const unsigned frames = ListFrames(in, stdout);
    std::fprintf(stderr, "%u frames\n", frames);
    CReporter::DeleteInstance();
    return 0;
}

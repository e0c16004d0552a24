#include "Platform/ProgramOptions.h"

#include "Platform/DataRoot.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace plat {

int TakeProgramOptions(int& argc, char** argv, const char* program, const char* usage, int failureCode,
                       RootUse use)
{
    bool rootGiven = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        rootGiven = rootGiven || std::strcmp(argv[i], "--root") == 0 || std::strncmp(argv[i], "--root=", 7) == 0;
    }
    if (use == RootUse::eOptional && !rootGiven)
        return -1;
    std::string error;
    if (!ApplyRootOption(argc, argv, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return failureCode;
    }
    return -1;
}

} // namespace plat

#include "Platform/ProgramOptions.h"

#include "Platform/DataRoot.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace plat {

int TakeProgramOptions(int& argc, char** argv, const char* program, const char* usage, int failureCode)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    std::string error;
    if (!ApplyRootOption(argc, argv, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return failureCode;
    }
    return -1;
}

} // namespace plat

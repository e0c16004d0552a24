/*
 * Handles the options that every program takes. A first pass answers --help before anything else
 * is done and notes whether any --root form appears. ApplyRootOption then sets the data root.
 * ParseProgramNumber reads numeric arguments with a bound.
 */
#include "Platform/ProgramOptions.h"

#include "Platform/DataRoot.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace plat {

bool ParseProgramNumber(std::string_view text, uint32_t max, uint32_t& value)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
    // Parsing into 64 bits means values above `max`, up to 2^64-1, are rejected rather than
    // wrapped. "0x" alone stays decimal and fails at the 'x'.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || parsed > max)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

int TakeProgramOptions(int& argc, char** argv, const char* program, const char* usage, int failureCode,
                       RootUse use)
{
    bool rootGiven = false;
    for (int i = 1; i < argc; ++i) {
        // --help wins wherever it stands, even after a bad --root, and returns before the root is
        // touched.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        rootGiven = rootGiven || std::strcmp(argv[i], "--root") == 0 || std::strncmp(argv[i], "--root=", 7) == 0;
    }
    // With eOptional and no --root, ApplyRootOption is not called at all.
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

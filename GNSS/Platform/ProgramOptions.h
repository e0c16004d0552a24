#pragma once
// The options every program of the system takes: --help (or -h) prints its usage and ends it with 0;
// --root DIR, else OLIX_ROOT, sets the data root. And the numbers of the programs' arguments.
#include <cstdint>
#include <string_view>

namespace plat {

// Whether a program needs a data root. One that only reads the files it is given takes --root all
// the same, so that every program can be called the same way, but runs without one.
enum class RootUse { eRequired, eOptional };

// Returns -1 when the program goes on (argv then holds only its own arguments), else the exit code:
// 0 after --help, `failureCode` when the data root cannot be set (the reason is printed to stderr).
// With RootUse::eOptional the data root is set only when --root is given.
int TakeProgramOptions(int& argc, char** argv, const char* program, const char* usage, int failureCode,
                       RootUse use = RootUse::eRequired);

// A number argument: decimal, or hexadecimal after "0x" (or "0X"), whole, at most `max`. False
// (and `value` unchanged) for anything else.
bool ParseProgramNumber(std::string_view text, uint32_t max, uint32_t& value);

} // namespace plat

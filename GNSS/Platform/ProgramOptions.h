#pragma once
// The options every program of the system takes: --help (or -h) prints its usage and ends it with 0;
// --root DIR, else OLIX_ROOT, sets the data root.
namespace plat {

// Returns -1 when the program goes on (argv then holds only its own arguments), else the exit code:
// 0 after --help, `failureCode` when no data root can be set (the reason is printed to stderr).
int TakeProgramOptions(int& argc, char** argv, const char* program, const char* usage, int failureCode);

} // namespace plat

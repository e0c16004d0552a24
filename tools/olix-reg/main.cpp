// olix-reg: reads and changes the registry of a data root, for people and scripts.
#include "RegCommands.h"

#include "Platform/ProgramOptions.h"

#include <cstring>

namespace {

const char kUsage[] =
    "usage: olix-reg [--root DIR] COMMAND ...\n"
    "  list KEY                                   subkeys (ending in \\) and values of KEY\n"
    "  get KEY VALUE                              the value's data\n"
    "  set KEY VALUE dword|sz|multi_sz|binary DATA...\n"
    "                                             dword: 42 or 0x2A; multi_sz: one argument per item;\n"
    "                                             binary: hex bytes (\"01 02 ff\" or 0102ff)\n"
    "  delete KEY [VALUE]                         the value, or the key with everything below it\n"
    "KEY as HKLM\\SYSTEM\\RECEIVER (or HKEY_LOCAL_MACHINE\\..., HKCU\\...). A DWORD prints as 0x%08X,\n"
    "binary data as hex bytes, a multi_sz one item per line. The data root is --root DIR, else OLIX_ROOT.\n";

} // namespace

// Dispatches on the first argument, and each command needs its exact argument count. Any other
// form, including no arguments at all (command ""), prints the usage and returns 2.
int main(int argc, char** argv)
{
    // A result of 0 or more ends the program with that status. A negative one goes on to the
    // command held in argv from index 1.
    if (int exitCode = plat::TakeProgramOptions(argc, argv, "olix-reg", kUsage, 2); exitCode >= 0)
        return exitCode;
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string command = args.empty() ? "" : args[0];
    if (command == "list" && args.size() == 2)
        return olixreg::List(args[1], stdout, stderr);
    if (command == "get" && args.size() == 3)
        return olixreg::Get(args[1], args[2], stdout, stderr);
    if (command == "set" && args.size() >= 5)
        return olixreg::Set(args[1], args[2], args[3], {args.begin() + 4, args.end()}, stderr);
    if (command == "delete" && (args.size() == 2 || args.size() == 3))
        return olixreg::Delete(args[1], args.size() == 3 ? &args[2] : nullptr, stderr);
    std::fputs(kUsage, stderr);
    return 2;
}

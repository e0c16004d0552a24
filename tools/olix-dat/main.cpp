// olix-dat: lists the records of a ".dat" file.
#include "DatLister.h"

#include "Platform/ProgramOptions.h"

#include <cstdio>
#include <fstream>

namespace {

constexpr const char* kUsage =
    "Usage: olix-dat [--root DIR] FILE\n"
    "Lists the records of the \".dat\" file FILE, one line each: offset, type/subtype (the type alone\n"
    "for the types with a two-byte length), total length and the record's main fields. The last line\n"
    "says whether the file ends after its last whole record or where it ends in a partial one.\n"
    "Exit status 0 for a whole file, 1 for a partial or damaged one, 2 for a usage error.\n"
    "  --root DIR  taken like every program's; the tool reads only FILE and needs no data root\n"
    "  --help      this text\n";

} // namespace

int main(int argc, char** argv)
{
    // A non-negative result is an exit status to return at once; otherwise the remaining argument
    // must be the file.
    if (const int exitCode = plat::TakeProgramOptions(argc, argv, "olix-dat", kUsage, 2, plat::RootUse::eOptional);
        exitCode >= 0)
        return exitCode;
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The file is read in binary so that no byte is translated on the way to the lister.
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "olix-dat: cannot open %s\n", argv[1]);
        return 2;
    }
    // A partial and a damaged ending both give 1, because the listing only says whether the chain
    // reached the end of the file. The listing goes to stdout in either case.
    return ListDatRecords(in, stdout).whole ? 0 : 1;
}

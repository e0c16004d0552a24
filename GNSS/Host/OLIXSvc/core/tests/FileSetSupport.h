#pragma once
// Files of an operating-system file set as the tests make them: reproducible random contents, and
// digests by sha1sum, the independent tool a PC would use.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace filesettest {

inline std::string RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// The file's SHA-1 digest as sha1sum prints it (lower-case hexadecimal); empty when it cannot.
inline std::string Sha1Sum(const std::filesystem::path& path)
{
    const std::string command = "sha1sum '" + path.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    char digest[41] = {};
    const bool read = pipe && std::fread(digest, 1, 40, pipe) == 40;
    if (pipe)
        ::pclose(pipe);
    return read ? digest : "";
}

} // namespace filesettest

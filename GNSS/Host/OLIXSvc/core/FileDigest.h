#pragma once
// SHA-1 digests of the files of a set, checked against the ".checksum" file beside each, which gives
// the digest as hexadecimal text.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

using FileDigest = std::vector<uint8_t>;

// Largest ".checksum" file read.
inline constexpr uint32_t kMaxChecksumText = 65536;

// The SHA-1 digest of `file` from its position to its end, read in blocks of 65536 bytes; the
// position is kept. Nothing when a read fails.
std::optional<FileDigest> ComputeFileSha1(std::FILE* file);

// The bytes that hexadecimal text gives, the first digit of a pair the high one. Spaces, tabs, CR
// and LF between digits are skipped; the text ends at any other character. Nothing when there is no
// digit or an odd number of them.
std::optional<FileDigest> HexToBytes(std::string_view text);

// True when the file `name` of the platform folder `folder` has the digest its "`name`.checksum"
// gives. Both are opened beneath the folder (Platform/ConfinedPaths.h).
bool VerifyFileChecksum(std::string_view folder, std::string_view name);

/*
 * Hashes an open stream with OpenSSL's EVP SHA-1 in 64 KiB blocks, parses the hexadecimal text of
 * a ".checksum" file, and compares the two byte vectors. Any failure to open, read or hash gives
 * false or nothing.
 */
#include "Host/OLIXSvc/core/FileDigest.h"

#include "Platform/ConfinedPaths.h"

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace {

constexpr size_t kBlock = 65536;

using Stream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

Stream OpenIn(std::string_view folder, std::string_view name)
{
    return Stream(plat::OpenStreamIn(folder, name, "rb"), std::fclose);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsSkipped(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::optional<FileDigest> ComputeFileSha1(std::FILE* file)
{
    // The start position is restored afterwards, whether or not hashing succeeds, so the caller
    // can still read the file from there.
    const long start = std::ftell(file);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (start < 0 || !context || EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr) != 1)
        return std::nullopt;
    auto block = std::make_unique<unsigned char[]>(kBlock);
    bool ok = true;
    while (ok) {
        const size_t got = std::fread(block.get(), 1, kBlock, file);
        ok = !std::ferror(file) && EVP_DigestUpdate(context.get(), block.get(), got) == 1;
        // A zero-byte read ends the loop, both at end of file and after an error that has already
        // cleared ok.
        if (got == 0)
            break;
    }
    // Sized for the largest digest OpenSSL gives, then cut to the length the final step reports
    // (20 bytes for SHA-1).
    FileDigest digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1;
    std::clearerr(file);
    if (std::fseek(file, start, SEEK_SET) != 0 || !ok)
        return std::nullopt;
    digest.resize(length);
    return digest;
}

std::optional<FileDigest> HexToBytes(std::string_view text)
{
    std::string digits;
    for (char c : text) {
        if (IsSkipped(c))
            continue;
        if (HexValue(c) < 0)
            break;
        digits += c;
    }
    // For example, "ab cd\nef" gives ab, cd, ef; "ab#cd" stops at the # and gives just ab; "abc"
    // has an odd count of digits and gives nothing.
    if (digits.empty() || digits.size() % 2 != 0)
        return std::nullopt;
    FileDigest bytes(digits.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(HexValue(digits[2 * i]) << 4 | HexValue(digits[2 * i + 1]));
    return bytes;
}

bool VerifyFileChecksum(std::string_view folder, std::string_view name)
{
    const Stream file = OpenIn(folder, name);
    const Stream checksum = OpenIn(folder, std::string(name) + ".checksum");
    if (!file || !checksum)
        return false;
    const auto digest = ComputeFileSha1(file.get());
    // One byte more than allowed tells a text that is too long.
    std::string text(kMaxChecksumText + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), checksum.get()));
    if (!digest || std::ferror(checksum.get()) || text.size() > kMaxChecksumText)
        return false;
    const auto expected = HexToBytes(text);
    // Vector equality also compares lengths, so a shorter or longer hexadecimal text never
    // matches.
    return expected && *expected == *digest;
}

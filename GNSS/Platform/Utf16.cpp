/*
 * Converts between UTF-8 and UTF-16 through one shared decoder, NextCodePoint, which reads UTF-8
 * one code point at a time and turns anything it cannot accept into U+FFFD. ToUtf16 and
 * Utf16Length both drive that decoder, so the length reported matches the size ToUtf16 builds for
 * the same text. ToUtf8 goes the other way, joining surrogate pairs and encoding each code point
 * through AppendUtf8.
 */
#include "Platform/Utf16.h"

#include <cstdint>

namespace plat {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `pos` and advances it; malformed input gives U+FFFD for one byte.
char32_t NextCodePoint(std::string_view text, size_t& pos)
{
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(pos);
    // The lead byte alone decides the length: 0xC3 >> 5 is 0x6, so 2; bytes 0x80 to 0xBF and 0xF8
    // to 0xFF give 0 and are replaced at once.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 1) {
        ++pos;
        return lead;
    }
    if (length == 0 || pos + length > text.size()) {
        ++pos;
        return kReplacement;
    }
    // Keeps only the payload bits of the lead byte: for "é" (C3 A9) this is 0x03, and the loop
    // then makes (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // From here the whole sequence is consumed, so an overlong form, a surrogate or a value above
    // U+10FFFF yields a single U+FFFD.
    pos += length;
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kReplacement;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::u16string ToUtf16(std::string_view text)
{
    std::u16string out;
    for (size_t pos = 0; pos < text.size();) {
        char32_t cp = NextCodePoint(text, pos);
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D and then 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // A high surrogate followed by a low one is combined and the low unit skipped; a
            // surrogate without its partner takes the next branch.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

size_t Utf16Length(std::string_view text)
{
    size_t units = 0;
    for (size_t pos = 0; pos < text.size();)
        units += NextCodePoint(text, pos) >= 0x10000 ? 2 : 1;
    return units;
}

} // namespace plat

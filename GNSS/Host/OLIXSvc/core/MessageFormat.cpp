/*
 * Formats message texts with numbered inserts. FormatMessageText walks the text, copying plain
 * runs and handling each '%' sequence; FormatNumber renders one insert as its conversion asks;
 * AppendBounded adds every piece within the byte limit. For example, "v%1!d!.%2!02d!" with inserts
 * 3 and 7 gives "v3.07".
 */
#include "Host/OLIXSvc/core/MessageFormat.h"

#include <cctype>
#include <charconv>

namespace {

// Keeps padding bounded: a conversion with a wider width yields no text.
constexpr size_t kMaxWidth = 32;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One insert formatted as its conversion asks ("u", "02d", "x"); empty for a conversion that is not a number's.
std::string FormatNumber(uint32_t value, std::string_view conversion)
{
    bool zeroPad = false;
    if (!conversion.empty() && conversion.front() == '0') {
        zeroPad = true;
        conversion.remove_prefix(1);
    }
    size_t width = 0;
    while (!conversion.empty() && IsDigit(conversion.front())) {
        width = width * 10 + static_cast<size_t>(conversion.front() - '0');
        conversion.remove_prefix(1);
        if (width > kMaxWidth)
            return {};
    }
    // After the flag and the width, exactly one letter must remain: "02d" passes, while "lu" gives
    // no text.
    if (conversion.size() != 1)
        return {};
    // Sixteen characters hold any result: at most ten decimal digits and a sign, or eight hex
    // digits.
    char digits[16];
    std::to_chars_result result;
    switch (conversion.front()) {
    case 'u': result = std::to_chars(digits, digits + sizeof digits, value); break;
    // d and i read the bits as signed, so 0xFFFFFFFF shows as -1.
    case 'd': case 'i': result = std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(value)); break;
    case 'x': result = std::to_chars(digits, digits + sizeof digits, value, 16); break;
    case 'X':
        result = std::to_chars(digits, digits + sizeof digits, value, 16);
        for (char* c = digits; c != result.ptr; ++c)
            *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        break;
    default: return {};
    }
    std::string text(digits, result.ptr);
    if (text.size() < width) {
        const bool negative = text.front() == '-';
        const size_t fill = width - text.size();
        // Zeros go after a minus sign, so -5 with "04d" gives "-005"; spaces go in front, so 7
        // with "3u" gives "  7".
        if (zeroPad)
            text.insert(negative ? 1 : 0, fill, '0');
        else
            text.insert(0, fill, ' ');
    }
    return text;
}

void AppendBounded(std::string& out, std::string_view piece, size_t maxBytes)
{
    if (out.size() + piece.size() <= maxBytes) {
        out.append(piece);
        return;
    }
    // room is below piece.size() here because the piece does not fit; with two bytes of room, "aé"
    // stops at the continuation byte of é and appends "a".
    size_t room = maxBytes - out.size();
    while (room > 0 && (static_cast<unsigned char>(piece[room]) & 0xC0) == 0x80)
        --room; // the byte at `room` continues a character: cut before that character
    out.append(piece.substr(0, room));
}

} // namespace

std::string FormatMessageText(std::string_view text, const uint32_t* inserts, size_t insertCount, size_t maxBytes)
{
    std::string out;
    size_t i = 0;
    while (i < text.size() && out.size() < maxBytes) {
        const size_t percent = text.find('%', i);
        // When no further '%' follows, npos - i takes the rest of the text.
        AppendBounded(out, text.substr(i, percent - i), maxBytes);
        if (percent == std::string_view::npos)
            break;
        i = percent + 1;
        if (i >= text.size()) {
            AppendBounded(out, "%", maxBytes);
            break;
        }
        if (text[i] == '%') {
            AppendBounded(out, "%", maxBytes);
            ++i;
            continue;
        }
        if (text[i] == '0')
            break;
        // A '%' before any other character is copied, and that character then counts as ordinary
        // text.
        if (!IsDigit(text[i])) {
            AppendBounded(out, "%", maxBytes);
            continue;
        }
        size_t number = static_cast<size_t>(text[i++] - '0');
        // At most two digits are read, so "%123" is insert 12 followed by "3".
        if (i < text.size() && IsDigit(text[i]))
            number = number * 10 + static_cast<size_t>(text[i++] - '0');
        std::string_view conversion = "u";
        if (i < text.size() && text[i] == '!') {
            const size_t close = text.find('!', i + 1);
            // Without a closing '!', the '!' stays in the text and the insert uses "u".
            if (close != std::string_view::npos) {
                conversion = text.substr(i + 1, close - i - 1);
                i = close + 1;
            }
        }
        // An insert number beyond those passed adds nothing.
        if (number >= 1 && number <= insertCount)
            AppendBounded(out, FormatNumber(inserts[number - 1], conversion), maxBytes);
    }
    return out;
}

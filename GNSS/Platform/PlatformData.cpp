/*
 * Reads the board's settings from "platform.txt" in the data root, one line at a time. Each line
 * loses its '#' comment and the blanks around it, and is then split at its last blank. The part
 * before that blank is the key, matched without regard to case, and the last word is the value.
 * PlatformNumber builds on PlatformSetting: it turns the value into a signed decimal or
 * 0x-hexadecimal number. It gives back the fallback when the key is missing or the text is not
 * wholly a number.
 */
#include "Platform/PlatformData.h"

#include "Platform/DataRoot.h"
#include "Platform/TextFold.h"

#include <charconv>
#include <fstream>

namespace plat {
namespace {

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

std::optional<std::string> PlatformSetting(std::string_view key)
{
    const auto& root = DataRoot();
    // With no data root, or with no file there (getline then fails at once), nothing is found.
    if (root.empty())
        return std::nullopt;
    std::ifstream file(root / "platform.txt");
    std::string line;
    std::optional<std::string> found;
    while (std::getline(file, line)) {
        std::string_view text = Trim(std::string_view(line).substr(0, line.find('#')));
        // Splitting at the last blank lets keys hold spaces: "item 0  ABC" gives key "item 0" and
        // value "ABC". A line of one word has no split and is skipped.
        const auto split = text.find_last_of(" \t");
        if (split == std::string_view::npos)
            continue;
        if (EqualsNoCase(Trim(text.substr(0, split)), key))
            found = std::string(text.substr(split + 1)); // the last line that sets a key wins
    }
    return found;
}

long long PlatformNumber(std::string_view key, long long fallback)
{
    const auto text = PlatformSetting(key);
    if (!text)
        return fallback;
    std::string_view digits = *text;
    int base = 10;
    bool negative = false;
    if (!digits.empty() && digits[0] == '-') {
        negative = true;
        digits.remove_prefix(1);
    }
    // The size check makes a bare "0x" decimal, so it fails. "-0x10" gives base 16, digits "10",
    // and the result -16.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    long long value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Every character must be used, so "12abc", "+5" or a value too large for long long returns
    // the fallback.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return fallback;
    return negative ? -value : value;
}

} // namespace plat

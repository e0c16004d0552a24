#pragma once
// Text is UTF-8 inside the system; the platform measured and stored text in 16-bit units. These
// conversions keep the sizes the platform reported (registry values, wide fields of records).
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// Invalid UTF-8 sequences become U+FFFD, unpaired surrogates too.
std::u16string ToUtf16(std::string_view text);
std::string ToUtf8(std::u16string_view text);

// Number of 16-bit units `text` takes in UTF-16.
size_t Utf16Length(std::string_view text);

} // namespace plat

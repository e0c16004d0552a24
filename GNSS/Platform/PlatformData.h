#pragma once
// What the handheld itself would answer (its product number, board record, factory items, battery):
// "platform.txt" in the data root, one setting a line as "key value", '#' starting a comment. A data
// root without the file, or without a key, stands for a host-mode handheld (see PlatformData.cpp).
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The value of `key` ("product", "item 0", "battery-voltage"); the keys of one line are the words
// before its last one. Nothing when the file does not set it.
std::optional<std::string> PlatformSetting(std::string_view key);
// The numeric value of `key` (decimal, or 0x hexadecimal), else `fallback`.
long long PlatformNumber(std::string_view key, long long fallback);

} // namespace plat

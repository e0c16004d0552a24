#pragma once
// Names on the platform (paths, registry keys and values, device names) compare without regard to case.
#include <string>
#include <string_view>

namespace plat {

bool EqualsNoCase(std::string_view a, std::string_view b);
std::string UpperCase(std::string_view text);

} // namespace plat

#pragma once
// Bounded printf-style formatting: the text never runs past the buffer, which always ends with a NUL
// (when it has room for one), and the caller learns when the text was cut.
#include <cstdarg>
#include <cstddef>

namespace plat {

// True when the whole text fit; false when it was cut (or the format failed, or size is 0).
[[nodiscard]] bool FormatText(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
[[nodiscard]] bool FormatTextV(char* buffer, size_t size, const char* format, va_list args);

} // namespace plat

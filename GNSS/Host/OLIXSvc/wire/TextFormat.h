#pragma once
// Bounded printf-style formatting into a caller's buffer, for describe texts that report a length.
// The text is always terminated; the result is the number of characters written, or -1 when cut.
#include <cstdarg>
#include <cstddef>

int FormatText(char* buffer, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
int FormatTextV(char* buffer, size_t capacity, const char* format, va_list args);

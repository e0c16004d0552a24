#pragma once
// Text the module sends is 8-bit text in the Latin-1 code page; inside the service text is UTF-8.
#include <cstddef>
#include <string>

// The UTF-8 form of `length` Latin-1 bytes, or of the bytes up to the first zero when it comes first.
std::string ModuleTextToUtf8(const char* text, size_t length);

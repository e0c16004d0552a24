/*
 * Turns Latin-1 bytes into UTF-8, stopping at the given length or at the first zero byte.
 */
#include "Host/OLIXSvc/module-protocol/ModuleText.h"

std::string ModuleTextToUtf8(const char* text, size_t length)
{
    std::string utf8;
    for (size_t i = 0; i < length && text[i] != 0; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            utf8 += static_cast<char>(byte);
        } else {
            // Two-byte form, for example 0xE9 gives 0xC3 then 0xA9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

#pragma once
// Field forms of the payload walks (PayloadIo.h) beyond the plain values: signed 32-bit values,
// words carried as their low byte, list counts wider than a byte, and texts carried as a length
// and their bytes. Each runs in both directions, choosing by Io::kDecoding.
#include "Host/OLIXSvc/module-protocol/PayloadIo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

template <class Io, class V>
void WalkI32(Io& io, V& value)
{
    if constexpr (Io::kDecoding) {
        uint32_t bits = 0;
        io(bits);
        value = static_cast<int32_t>(bits);
    } else {
        io(static_cast<uint32_t>(value));
    }
}

// A 32-bit record field that travels as one byte: decoded as 0 to 255, encoded as its low byte.
template <class Io, class V>
void WalkLowByte(Io& io, V& word)
{
    if constexpr (Io::kDecoding) {
        uint8_t low = 0;
        io(low);
        word = low;
    } else {
        io(static_cast<uint8_t>(word));
    }
}

// A list count of any width, refused in both directions when it exceeds `room`.
template <class Io, class C>
void WalkCount(Io& io, C& count, size_t room)
{
    if constexpr (Io::kDecoding) {
        io(count);
        if (count > room)
            io.Fail();
    } else {
        if (count > room)
            io.Fail();
        io(count);
    }
}

// A text carried as a length of type Length and that many bytes, kept zero-terminated in `text`.
// Decoding refuses a length of `limit` or more (a limit above the room of `text` counts as the
// room) and stores a zero after the bytes. Encoding sends the text up to its terminator, with the
// terminator when `sendZero`, and refuses a length that decoding would refuse.
template <class Length, class Io, class Char, size_t N>
void WalkText(Io& io, Char (&text)[N], size_t limit, bool sendZero)
{
    static_assert(sizeof(Char) == 1);
    limit = std::min(limit, N);
    if constexpr (Io::kDecoding) {
        Length length = 0;
        io(length);
        if (length >= limit) {
            io.Fail();
            return;
        }
        io.Each(length, [&](size_t i) {
            uint8_t byte = 0;
            io(byte);
            text[i] = static_cast<char>(byte);
        });
        text[length] = '\0';
    } else {
        const size_t length = strnlen(text, N) + (sendZero ? 1 : 0);
        if (length >= limit) {
            io.Fail();
            return;
        }
        io(static_cast<Length>(length));
        io.Each(length, [&](size_t i) { io(static_cast<uint8_t>(text[i])); });
    }
}

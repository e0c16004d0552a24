#pragma once
// The payloads a PC sends the host monitor, written from the packet tables rather than by the
// service's codecs: file transfer header, data and footer (id 250), monitor commands (id 251).
#include "Platform/LittleEndian.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace pcmonitor {

using Bytes = std::vector<uint8_t>;

// Every payload is sized whole and filled in place: growing a vector made from a short list draws a
// false out-of-bounds warning from GCC 12.

// Bytes a text takes: its length with the terminating zero, the bytes and the zero.
inline size_t TextSize(const std::string& text) { return text.size() + 2; }

inline void WriteText(uint8_t* at, const std::string& text)
{
    at[0] = static_cast<uint8_t>(text.size() + 1);
    std::copy(text.begin(), text.end(), at + 1);
    at[text.size() + 1] = 0;
}

inline Bytes Header(const std::string& name)
{
    Bytes payload(TextSize(name) + 4, 0); // the name, then the header word
    WriteText(payload.data(), name);
    return payload;
}

inline Bytes Data(const Bytes& bytes)
{
    Bytes payload(2 + bytes.size());
    plat::StoreLe<uint16_t>(payload.data(), static_cast<uint16_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), payload.begin() + 2);
    return payload;
}

inline Bytes Footer(uint32_t sum)
{
    Bytes payload;
    plat::AppendLe<uint32_t>(payload, sum);
    return payload;
}

inline Bytes Command(uint8_t command) { return Bytes{command}; }

// Commands 0, 4 and 5 carry a text.
inline Bytes Command(uint8_t command, const std::string& text)
{
    Bytes payload(1 + TextSize(text), 0);
    payload[0] = command;
    WriteText(payload.data() + 1, text);
    return payload;
}

// The sum a footer carries: every data byte of the file added up.
inline uint32_t SumOf(const std::string& bytes)
{
    uint32_t sum = 0;
    for (unsigned char c : bytes)
        sum += c;
    return sum;
}

} // namespace pcmonitor

#pragma once
// The payloads a PC sends the host monitor, written from the packet tables rather than by the
// service's codecs: file transfer header, data and footer (id 250), monitor commands (id 251).
#include "Platform/LittleEndian.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcmonitor {

using Bytes = std::vector<uint8_t>;

// A text as its length with the terminating zero, the bytes and the zero.
inline void AppendText(Bytes& payload, const std::string& text)
{
    payload.push_back(static_cast<uint8_t>(text.size() + 1));
    payload.insert(payload.end(), text.begin(), text.end());
    payload.push_back(0);
}

inline Bytes Header(const std::string& name)
{
    Bytes payload;
    AppendText(payload, name);
    payload.insert(payload.end(), 4, 0); // the header word
    return payload;
}

inline Bytes Data(const Bytes& bytes)
{
    // Sized whole and filled in place: growing a vector made from a short list draws a false
    // out-of-bounds warning from GCC 12.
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

// Commands 0, 4 and 5 carry a text.
inline Bytes Command(uint8_t command, const std::optional<std::string>& text = std::nullopt)
{
    Bytes payload{command};
    if (text)
        AppendText(payload, *text);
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

#pragma once
// Little-endian loads and stores: the byte order of the module's frames and boot protocols, record
// files, registry dwords and device I/O controls. The width is always named at the call
// (`LoadLe<uint32_t>(at)`, `StoreLe<uint16_t>(at, value)`), never taken from the argument, so a
// wider value never writes more bytes than the field has.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace plat {

template <std::unsigned_integral T>
constexpr T LoadLe(const uint8_t* at)
{
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | static_cast<T>(at[i]) << (8 * i));
    return value;
}

template <std::unsigned_integral T>
constexpr void StoreLe(uint8_t* at, std::type_identity_t<T> value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

template <std::unsigned_integral T>
void AppendLe(std::vector<uint8_t>& out, std::type_identity_t<T> value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace plat

#pragma once
// Reads a command payload the service sent, field by field: little-endian, no gaps. A read past the
// end fails, leaves its field untouched and fails every read after it.
#include "Platform/LittleEndian.h"

#include <bit>
#include <concepts>
#include <cstdint>
#include <span>

namespace devices {

class PayloadReader {
public:
    explicit PayloadReader(std::span<const uint8_t> payload) : m_payload(payload) {}

    template <typename T>
        requires std::integral<T> || std::floating_point<T>
    PayloadReader& Get(T& value)
    {
        using Bits = std::conditional_t<sizeof(T) == 1, uint8_t,
            std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
        if (!m_ok || m_payload.size() - m_position < sizeof(T)) {
            m_ok = false;
            return *this;
        }
        value = std::bit_cast<T>(plat::LoadLe<Bits>(&m_payload[m_position]));
        m_position += sizeof(T);
        return *this;
    }
    template <typename T>
    PayloadReader& GetEach(std::span<T> values)
    {
        for (T& value : values)
            Get(value);
        return *this;
    }

    // Every read found its bytes and none is left over.
    bool Whole() const { return m_ok && m_position == m_payload.size(); }

private:
    std::span<const uint8_t> m_payload;
    size_t m_position = 0;
    bool m_ok = true;
};

} // namespace devices

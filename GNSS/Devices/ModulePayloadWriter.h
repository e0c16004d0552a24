#pragma once
// Lays out a module packet's payload as the module sends it: fields one after the other without
// gaps, multi-byte values least significant byte first, f32 and f64 as IEEE singles and doubles.
// The frame around it (and the doubling of 0x80) is EncodeModuleFrame's.
#include "Devices/ModuleFrameEncoder.h"
#include "Platform/LittleEndian.h"

#include <bit>
#include <concepts>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace devices {

class PayloadWriter {
public:
    template <typename T>
        requires std::integral<T> || std::floating_point<T>
    PayloadWriter& Put(T value)
    {
        using Bits = std::conditional_t<sizeof(T) == 1, uint8_t,
            std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
        const Bits bits = std::bit_cast<Bits>(value);
        plat::AppendLe<Bits>(m_bytes, bits);
        return *this;
    }
    // Each element in turn, as Put writes it.
    template <typename T>
    PayloadWriter& PutEach(std::span<const T> values)
    {
        for (const T& value : values)
            Put(value);
        return *this;
    }
    template <typename T, size_t N>
    PayloadWriter& PutEach(const T (&values)[N])
    {
        return PutEach(std::span<const T>(values, N));
    }

    // 8-bit text without a terminator.
    PayloadWriter& PutText(std::string_view text)
    {
        for (char c : text)
            Put(static_cast<uint8_t>(c));
        return *this;
    }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// A payload record that the module sends: its packet id, its sub-ID (a `subId` field where the
// record has variants, a fixed `kSubId`, else 0) and the writer of its wire layout.
template <typename P>
concept ModulePayload = requires(const P& payload, PayloadWriter& writer) {
    { P::kId } -> std::convertible_to<uint8_t>;
    payload.Write(writer);
};

template <ModulePayload P>
uint8_t SubIdOf(const P& payload)
{
    if constexpr (requires { payload.subId; })
        return payload.subId;
    else if constexpr (requires { P::kSubId; })
        return P::kSubId;
    else
        return 0;
}

template <ModulePayload P>
std::vector<uint8_t> PayloadBytes(const P& payload)
{
    PayloadWriter writer;
    payload.Write(writer);
    return writer.Bytes();
}

// The whole frame of the packet, as the module puts it on the line.
template <ModulePayload P>
std::vector<uint8_t> EncodeModulePacket(const P& payload)
{
    return EncodeModuleFrame(P::kId, SubIdOf(payload), PayloadBytes(payload));
}

} // namespace devices

/*
 * Stateless decoders for the three frame layouts. Each checks the fixed start and end bytes, then
 * the length and checksum over the bytes as sent, and only then removes the escape doubling. Each
 * returns nullopt on the first mismatch.
 */
#include "ReferenceDecoder.h"

namespace reference {
namespace {

// Removes the doubling of `dle` from `wire`; fails on a lone `dle`.
std::optional<Bytes> Unstuff(const Bytes& wire, uint8_t dle)
{
    Bytes out;
    for (size_t i = 0; i < wire.size(); ++i) {
        if (wire[i] == dle) {
            // A doubled byte is kept once; an escape at the end, or before any other byte, rejects
            // the whole input.
            if (i + 1 >= wire.size() || wire[i + 1] != dle)
                return std::nullopt;
            ++i;
        }
        out.push_back(wire[i]);
    }
    return out;
}

// Length and checksum bytes carry a 6-bit half shifted left by one. A valid one is therefore even
// and below 0x80, so it can never be mistaken for 0x80 or for the 0x01 end byte.
bool Even7(uint8_t b) { return (b & 1) == 0 && b < 0x80; }

} // namespace

std::optional<Frame> DecodeModuleFrame(const Bytes& f)
{
    if (f.size() < 9 || f[0] != 0x80 || f[f.size() - 2] != 0x80 || f.back() != 0x01)
        return std::nullopt;
    const uint8_t subByte = f[2], lenLow = f[3], lenHigh = f[4];
    const uint8_t sumLow = f[f.size() - 4], sumHigh = f[f.size() - 3];
    if (!Even7(subByte) || !Even7(lenLow) || !Even7(lenHigh) || !Even7(sumLow) || !Even7(sumHigh) || f[1] == 0x80)
        return std::nullopt;
    const Bytes sent(f.begin() + 5, f.end() - 4);
    // The length counts payload bytes as sent, doubled 0x80 pairs included, so it is compared
    // before Unstuff runs.
    const uint32_t L = (lenLow >> 1) + ((lenHigh >> 1) << 6);
    if (L != sent.size())
        return std::nullopt;
    uint32_t sum = f[1] + subByte + lenLow + lenHigh;
    for (uint8_t b : sent)
        sum += b;
    if ((sum % 4096) != static_cast<uint32_t>((sumLow >> 1) + ((sumHigh >> 1) << 6)))
        return std::nullopt;
    auto payload = Unstuff(sent, 0x80);
    if (!payload)
        return std::nullopt;
    return Frame{f[1], static_cast<uint32_t>(subByte >> 1), *payload};
}

std::optional<Frame> DecodeClassicZemp(const Bytes& f, int idBytes, bool withSum)
{
    if (f.size() < static_cast<size_t>(3 + idBytes) || f[0] != 0x10 || f[f.size() - 2] != 0x10 || f.back() != 0x03)
        return std::nullopt;
    uint32_t id = 0;
    uint32_t sum = 0;
    for (int i = 0; i < idBytes; ++i) {
        // Ids are read big-endian and raw, without unstuffing, and the first id byte is left out
        // of the sum.
        id = id * 256 + f[1 + i];
        if (i > 0)
            sum += f[1 + i];
    }
    // The sum bytes are unstuffed together with the data, so a 0x10 inside the sum is doubled on
    // the wire too.
    auto rest = Unstuff(Bytes(f.begin() + 1 + idBytes, f.end() - 2), 0x10);
    if (!rest)
        return std::nullopt;
    Bytes data = *rest;
    if (withSum) {
        if (data.size() < 2)
            return std::nullopt;
        const uint32_t received = data[data.size() - 2] * 256u + data.back();
        data.resize(data.size() - 2);
        for (uint8_t b : data)
            sum += b == 0x10 ? 2u * b : b; // a doubled 0x10 counts twice
        if ((sum % 65536) != received)
            return std::nullopt;
    }
    return Frame{id, 0xFFFFFFFFu, data};
}

std::optional<Frame> DecodeNewerZemp(const Bytes& f)
{
    if (f.size() < 9 || f[0] != 0x80 || f[f.size() - 2] != 0x80 || f.back() != 0x01)
        return std::nullopt;
    const uint8_t lenHigh = f[3], lenLow = f[4], sumHigh = f[f.size() - 4], sumLow = f[f.size() - 3];
    if (!Even7(lenHigh) || !Even7(lenLow) || !Even7(sumHigh) || !Even7(sumLow))
        return std::nullopt;
    const Bytes sent(f.begin() + 5, f.end() - 4);
    if ((lenHigh >> 1) * 64u + (lenLow >> 1) != sent.size())
        return std::nullopt;
    uint32_t sum = f[1] + f[2] + lenHigh + lenLow;
    for (uint8_t b : sent)
        sum += b;
    if ((sum & 0xFFF) != (sumHigh >> 1) * 64u + (sumLow >> 1))
        return std::nullopt;
    auto data = Unstuff(sent, 0x80);
    if (!data)
        return std::nullopt;
    // 0xFF as the second id byte marks a one-byte id.
    const uint32_t id = f[2] == 0xFF ? f[1] : f[1] * 256u + f[2];
    return Frame{id, 0xFFFFFFFFu, *data};
}

} // namespace reference

/*
 * Copies the source into a fixed 6144-byte buffer and reads it forward from a position that only
 * Assign rewinds. GetBytes is the single path by which bytes leave the buffer; GetOrdered
 * assembles up to eight of them into an integer in the reader's byte order, and the typed getters
 * cast or bit-cast that integer, so a float or double keeps the source's bit pattern. A short read
 * returns ok false and a zero output, yet still consumes the bytes that were left.
 */
#include "Host/OLIXSvc/wire/ByteReader.h"

#include <algorithm>
#include <bit>
#include <cstring>

CByteReader::CByteReader(bool littleEndian)
    : m_littleEndian(littleEndian)
{
}

CByteReader::CByteReader(const void* source, size_t count, bool littleEndian)
    : m_littleEndian(littleEndian)
{
    Assign(source, count);
}

void CByteReader::Assign(const void* source, size_t count)
{
    // Capped before narrowing to int32_t, so a huge count cannot turn negative; a null source or
    // zero count leaves an empty reader.
    m_length = static_cast<int32_t>(std::min<size_t>(count, kCapacity));
    if (source && m_length > 0)
        std::memcpy(m_data, source, static_cast<size_t>(m_length));
    else
        m_length = 0;
    m_position = 0;
}

ReadResult CByteReader::GetBytes(void* destination, int32_t count)
{
    ReadResult result{true, 0};
    if (count == kAllRemaining)
        count = m_length - m_position;
    auto* out = static_cast<uint8_t*>(destination);
    // A count of 0 succeeds and moves nothing.
    if (count >= 0 && count <= m_length - m_position) { // every byte is there
        if (out && count > 0)
            std::memcpy(out, m_data + m_position, static_cast<size_t>(count));
        m_position += count;
        return result;
    }
    // With length 10, position 8 and count 4, out[0] and out[1] get the two bytes, out[2] becomes
    // 0 and the read fails with the position at 10.
    for (int32_t i = 0; i < count; ++i) {
        if (out)
            out[i] = 0;
        if (m_position >= m_length) {
            result.ok = false;
            break;
        }
        const uint8_t byte = m_data[m_position++];
        if (out)
            out[i] = byte;
    }
    return result;
}

ReadResult CByteReader::GetOrdered(int count, uint64_t& value)
{
    value = 0;
    uint8_t bytes[8];
    ReadResult result = GetBytes(bytes, count);
    if (!result.ok)
        return ReadResult{false, 0};
    for (int i = 0; i < count; ++i) {
        // For bytes {0x34, 0x12}, a little-endian reader builds 0x1234 and a big-endian one
        // 0x3412.
        const uint8_t byte = bytes[m_littleEndian ? count - 1 - i : i];
        value = (value << 8) | byte;
    }
    // Only the low 32 bits go into result.value; a double's full pattern is in `value`.
    result.value = static_cast<uint32_t>(value);
    return result;
}

template <class T>
ReadResult CByteReader::GetFixed(T& out)
{
    uint64_t value;
    const ReadResult result = GetOrdered(sizeof(T), value);
    out = static_cast<T>(value);
    return result;
}

ReadResult CByteReader::GetU8(uint8_t& out) { return GetFixed(out); }
ReadResult CByteReader::GetU16(uint16_t& out) { return GetFixed(out); }
ReadResult CByteReader::GetU32(uint32_t& out) { return GetFixed(out); }

ReadResult CByteReader::GetValue32(float& out)
{
    uint32_t bits;
    const ReadResult result = GetU32(bits);
    // The bits are reinterpreted, not converted, so a failed read yields 0.0f.
    out = std::bit_cast<float>(bits);
    return result;
}

ReadResult CByteReader::GetDouble(double& out)
{
    uint64_t bits;
    const ReadResult result = GetOrdered(8, bits);
    out = std::bit_cast<double>(bits);
    return result;
}

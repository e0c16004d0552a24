/*
 * Appends bytes to a fixed 6144-byte buffer through Store, which refuses at the end and marks the
 * writer failed until StartFrame or Clear. PutByte is the path that counts: it adds the byte to
 * m_sum and, when it equals the escape byte, stores and sums it a second time. Multi-byte values
 * are split with StoreLe and fed to PutByte in the writer's order, and each put returns the sum of
 * its value's bytes counted once. StartFrame resets index, sum and failure but leaves the buffer
 * contents.
 */
#include "Host/OLIXSvc/wire/ByteWriter.h"

#include "Platform/LittleEndian.h"

#include <bit>
#include <cstring>

CByteWriter::CByteWriter(bool littleEndian, int32_t escapeByte)
    : m_littleEndian(littleEndian)
    , m_escape(escapeByte)
{
    Clear();
}

void CByteWriter::Clear()
{
    std::memset(m_data, 0, sizeof m_data);
    m_writeIndex = 0;
    m_sum = 0;
    // The frame bytes are cleared here only; StartFrame leaves them.
    m_frameBytes[0] = m_frameBytes[1] = 0;
    m_failed = false;
}

void CByteWriter::StartFrame()
{
    m_writeIndex = 0;
    m_sum = 0;
    m_failed = false;
}

void CByteWriter::Store(uint8_t value)
{
    // Once set, the failure mark stays even if later writes would fit.
    if (m_writeIndex >= kCapacity) {
        m_failed = true;
        return;
    }
    m_data[m_writeIndex++] = value;
}

// Writes at an index without moving the write index, adding to the sum or doubling the escape
// byte.
void CByteWriter::StoreAt(uint32_t index, uint8_t value)
{
    if (index < kCapacity)
        m_data[index] = value;
    else
        m_failed = true;
}

uint8_t CByteWriter::PutByte(uint8_t value)
{
    Store(value);
    m_sum += value;
    // kNoEscape never matches; with escape 0x10, writing 0x10 stores two bytes, adds 0x20 to m_sum
    // and returns 0x10.
    if (m_escape != kNoEscape && value == static_cast<uint8_t>(m_escape)) {
        Store(value);
        m_sum += value;
    }
    return value;
}

uint32_t CByteWriter::PutBytes(const void* source, uint32_t count)
{
    // Zero bytes go in raw: no escape doubling, no sum.
    if (!source) {
        for (uint32_t i = 0; i < count; ++i)
            Store(0);
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(source);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += PutByte(bytes[i]);
    return sum;
}

// Multi-byte values are taken apart with shifts, least significant byte first, and written in
// the writer's order, so the host's own byte order never matters.
void CByteWriter::PutOrdered(const uint8_t* bytesLsbFirst, uint32_t count, uint32_t& result)
{
    result = 0;
    for (uint32_t i = 0; i < count; ++i)
        result += PutByte(bytesLsbFirst[m_littleEndian ? i : count - 1 - i]);
}

uint32_t CByteWriter::PutU16(uint16_t value)
{
    uint8_t bytes[2];
    plat::StoreLe<uint16_t>(bytes, value);
    uint32_t result;
    PutOrdered(bytes, 2, result);
    return result;
}

uint32_t CByteWriter::PutU32(uint32_t value)
{
    uint8_t bytes[4];
    plat::StoreLe<uint32_t>(bytes, value);
    uint32_t result;
    PutOrdered(bytes, 4, result);
    return result;
}

uint32_t CByteWriter::PutFloat(float value)
{
    return PutU32(std::bit_cast<uint32_t>(value));
}

uint32_t CByteWriter::PutDouble(double value)
{
    uint8_t bytes[8];
    plat::StoreLe<uint64_t>(bytes, std::bit_cast<uint64_t>(value));
    uint32_t result;
    PutOrdered(bytes, 8, result);
    return result;
}

/*
 * Reads and writes one binary record: up to kMaxData data bytes framed by a little-endian id,
 * length and 16-bit sum. Reading takes two calls in order: ParseHeader sets the length, then
 * ParseBody takes exactly GetBodySize() bytes and checks the sum. Serialize computes the sum
 * afresh on each write.
 */
#include "Host/OLIXSvc/core/BinaryRecord.h"

#include "Platform/LittleEndian.h"

#include <cstring>

namespace {

uint16_t Sum(const uint8_t* data, uint32_t count)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += data[i];
    // Truncation to 16 bits gives the sum modulo 65536; 4096 bytes of 255 total 1044480, well
    // within uint32_t.
    return static_cast<uint16_t>(sum);
}

} // namespace

void CBinaryRecord::Clear()
{
    std::memset(m_data, 0, sizeof m_data);
    m_id = kRecordId;
    m_length = 0;
    m_checksum = 0;
}

bool CBinaryRecord::SetData(const void* data, uint32_t count)
{
    if (count > kMaxData)
        return false;
    // A zero count copies nothing, so data may then be null.
    if (count > 0)
        std::memcpy(m_data, data, count);
    m_length = static_cast<uint16_t>(count);
    return true;
}

bool CBinaryRecord::Serialize(uint8_t* buffer, uint32_t room, uint32_t& count)
{
    uint32_t size = m_length + 6u;
    if (room <= size)
        return false;
    m_checksum = Sum(m_data, m_length);
    plat::StoreLe<uint16_t>(buffer, m_id);
    plat::StoreLe<uint16_t>(buffer + 2, m_length);
    std::memcpy(buffer + 4, m_data, m_length);
    // For the three data bytes 1, 2, 3 the record is 9 bytes long, with the sum 6 at offset 7.
    plat::StoreLe<uint16_t>(buffer + 4 + m_length, m_checksum);
    count = size;
    return true;
}

bool CBinaryRecord::ParseHeader(const uint8_t* bytes, uint32_t count)
{
    if (count < kHeaderSize || plat::LoadLe<uint16_t>(bytes) != kRecordId)
        return false;
    uint16_t length = plat::LoadLe<uint16_t>(bytes + 2);
    if (length > kMaxData)
        return false; // larger than the record and the reader's buffer: never read the body
    m_length = length;
    return true;
}

bool CBinaryRecord::ParseBody(const uint8_t* bytes, uint32_t count)
{
    if (count != m_length + 2u)
        return false;
    std::memcpy(m_data, bytes, m_length);
    m_checksum = plat::LoadLe<uint16_t>(bytes + m_length);
    return m_checksum == Sum(m_data, m_length);
}

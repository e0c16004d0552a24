#pragma once
// A block of bytes in a binary record file. On disk, little-endian, one record after the other:
//   u16 id 55 | u16 data length n | n data bytes | u16 sum of the data bytes modulo 65536
#include "Host/OLIXSvc/core/LogRecord.h"

class CBinaryRecord : public CLogRecord {
public:
    static constexpr uint16_t kRecordId = 55;
    static constexpr uint32_t kMaxData = 4096;
    static constexpr uint32_t kHeaderSize = 4;

    CBinaryRecord() : CLogRecord(eRecordBinary) {}

    uint32_t GetHeaderSize() const override { return kHeaderSize; }
    uint32_t GetBodySize() const override { return m_length + 2u; }
    // Accepts id 55 with a length of at most 4096.
    bool ParseHeader(const uint8_t* bytes, uint32_t count) override;
    // Accepts exactly n + 2 bytes whose checksum matches their data.
    bool ParseBody(const uint8_t* bytes, uint32_t count) override;
    // Needs more than n + 6 bytes of room.
    bool Serialize(uint8_t* buffer, uint32_t room, uint32_t& count) override;

    // Copies `count` bytes (at most 4096; more are refused).
    bool SetData(const void* data, uint32_t count);
    const uint8_t* Data() const { return m_data; }
    uint16_t Length() const { return m_length; }
    uint16_t Checksum() const { return m_checksum; }
    void Clear();

private:
    uint8_t m_data[kMaxData] = {};
    uint16_t m_id = kRecordId;
    uint16_t m_length = 0;
    uint16_t m_checksum = 0;
};

#pragma once
// A module frame as a file record (".olx" files): the frame exactly as it travels on the wire, one
// frame per record, nothing between records. Writing, the record carries the bytes a packet's
// encoder framed; reading, the 5 header bytes give the payload length L, the body is the stuffed
// payload, the two checksum bytes and 0x80 0x01 (L + 4 bytes), and the frame reader checks the lot.
#include "Host/OLIXSvc/core/LogRecord.h"
#include "Host/OLIXSvc/core/RecordPool.h"
#include "Host/OLIXSvc/wire/OLIXRawPacket.h"

#include <cstdint>

class COLIXFrameRecord : public CLogRecord {
public:
    static constexpr uint32_t kHeaderSize = 5;
    // Header, body and ETX of the longest frame a file may hold: L at most 4087.
    static constexpr uint32_t kFrameCapacity = 4096;

    COLIXFrameRecord() : CLogRecord(eRecordModuleFrame) {}

    uint32_t GetHeaderSize() const override { return kHeaderSize; }
    uint32_t GetBodySize() const override { return m_headerLength + 4u; }
    // Accepts a start byte 0x80, a non-zero id and a non-zero length whose frame fits the record.
    bool ParseHeader(const uint8_t* bytes, uint32_t count) override;
    // Accepts exactly L + 4 bytes that complete a frame the frame reader delivers; the frame then
    // holds its id, sub-ID and unstuffed payload.
    bool ParseBody(const uint8_t* bytes, uint32_t count) override;
    // The frame's bytes as encoded; refused when they exceed `room`.
    bool Serialize(uint8_t* buffer, uint32_t room, uint32_t& count) override;

    OLIXRawPacket& Frame() { return m_frame; }
    const OLIXRawPacket& Frame() const { return m_frame; }
    uint8_t HeaderId() const { return m_headerId; }
    uint16_t HeaderSubId() const { return m_headerSubId; }
    uint16_t HeaderLength() const { return m_headerLength; }
    // A taken record starts empty: no frame (sub-ID all ones) and no header.
    void Clear();

private:
    OLIXRawPacket m_frame;
    uint8_t m_headerStart = 0;
    uint8_t m_headerId = 0;
    uint16_t m_headerSubId = 0;
    uint16_t m_headerLength = 0;
    uint8_t m_frameBuffer[kFrameCapacity] = {};
};

// Every file manager keeps 35 of them for its module-frame writers; running short is logged each time.
using COLIXFrameRecordPool = CRecordPool<COLIXFrameRecord, 35>;
inline constexpr const char* kNoFreeOLIXRecordText = "Error retrieving OLIX record packet!";

// A free record with its reference taken (claimed in one compare-and-exchange), or null (logged).
inline COLIXFrameRecord* GetFreeOLIXRecord(COLIXFrameRecordPool& pool)
{
    return pool.Take();
}

#pragma once
// One ".dat" record in memory, and its frame in the file: "t", the total length (one byte, with
// the subtype after it; two bytes little-endian and no subtype for the long types 12, 17, 27, 29
// and 102), the type, then the packed body. A file is records back to back, nothing else.
//
// The record's field area mirrors the 4 header bytes and then holds the field structure of its
// type (DatFieldsFirst.h, DatFieldsSecond.h). Every record file manager keeps a pool of 184.
#include "Host/OLIXSvc/core/LogRecord.h"
#include "Host/OLIXSvc/core/RecordPool.h"
#include "Host/OLIXSvc/recording/DatFieldsFirst.h"
#include "Host/OLIXSvc/recording/DatFieldsSecond.h"

#include <cstdint>

class CByteReader;
class CByteWriter;

struct DatHeader {
    uint8_t marker;
    uint8_t length;  // low byte of the length for the long types
    uint8_t subtype; // the length's high byte for the long types, once decoded
    uint8_t type;
};

union DatFieldUnion {
    DatRecord0 r0;
    DatRecord5_0 r5_0;
    DatRecord5_1 r5_1;
    DatRecord5_2 r5_2;
    DatRecord5_3 r5_3;
    DatRecord5_4 r5_4;
    DatRecord5_5 r5_5;
    DatRecord5_6 r5_6;
    DatRecord5_7 r5_7;
    DatRecord11 r11;
    DatRecord12 r12;
    DatRecord15 r15;
    DatRecord17 r17;
    DatRecord19_0 r19_0;
    DatRecord19_1 r19_1;
    DatRecord19_3 r19_3;
    DatRecord19_7 r19_7;
    DatRecord19_8 r19_8;
    DatRecord20_0 r20_0;
    DatRecord20_1 r20_1;
    DatRecord21 r21;
    DatRecord25 r25;
    DatRecord26_0 r26_0;
    DatRecord26_1 r26_1;
    DatRecord27 r27;
    DatRecord28 r28;
    DatRecord29 r29;
    DatRecord30 r30;
    DatRecord30_0 r30_0;
    DatRecord34 r34;
    DatRecord40 r40;
    DatRecord98 r98;
    DatRecord101 r101;
    DatRecord102 r102;
    uint8_t raw[18424 - 8];
};

struct DatFieldArea {
    DatHeader header;
    alignas(8) DatFieldUnion fields;
};
static_assert(sizeof(DatFieldArea) == 18424);

// The body codecs that are plain walks, one writer and one reader per row of the record table.
#define OLIX_DAT_BODIES(X)                                                                                   \
    X(0, r0) X(5_0, r5_0) X(5_1, r5_1) X(5_2, r5_2) X(5_3, r5_3) X(5_4, r5_4) X(5_5, r5_5) X(5_6, r5_6)       \
    X(5_7, r5_7) X(11, r11) X(12, r12) X(15, r15) X(17, r17) X(19_0, r19_0) X(19_1, r19_1) X(19_3, r19_3)     \
    X(19_7, r19_7) X(19_8, r19_8) X(20_0, r20_0) X(20_1, r20_1) X(21, r21) X(25, r25) X(26_0, r26_0)          \
    X(26_1, r26_1) X(27, r27) X(28, r28) X(29, r29) X(30, r30) X(40, r40) X(101, r101)            \
    X(102, r102)

class CDatRecord : public CLogRecord {
public:
    static constexpr uint32_t kHeaderSize = 4;
    static constexpr uint8_t kMarker = 't';
    static constexpr uint32_t kMaxShortLength = 255;
    // Bytes looked at by a decoder, and the encoder's buffer.
    static constexpr uint32_t kMaxBytes = 6144;
    // The file writer's output: a record of this length or more is never written.
    static constexpr uint32_t kWriterLimit = 5120;

    CDatRecord() : CLogRecord(eRecordDat) {}

    static bool IsLongType(uint8_t type);
    // Whether the type and subtype have a body codec.
    static bool IsKnown(uint8_t type, uint8_t subtype);

    uint32_t GetHeaderSize() const override { return kHeaderSize; }
    // The total length from the header mirror less the header; 0 below a whole header.
    uint32_t GetBodySize() const override;
    // Reads the 4 header bytes into the mirror. The marker is not compared. A total length that
    // cannot frame a record (below 4, or one the file writer never writes) is refused.
    bool ParseHeader(const uint8_t* bytes, uint32_t count) override;
    // Decodes a body given without its header, by the type and subtype already in the mirror; the
    // fields are not cleared first. True when every field was there, and for a type without a
    // reader (nothing read).
    using CLogRecord::Decode;
    bool Decode(const uint8_t* bytes, uint32_t count);
    // Encodes the whole record. `count` is the total length whenever the body encoded, also when
    // it does not fit `room`. Refused: a type outside the table, a body its writer refuses, a short
    // record over 255 bytes, and a record of `room` bytes or more.
    bool Serialize(uint8_t* buffer, uint32_t room, uint32_t& count) override;
    // Clears the field area, then decodes a whole record, header first. The body is bounded by the
    // record's own length, so a longer buffer never spills into the record's fields.
    bool ParseBody(const uint8_t* bytes, uint32_t count) override;

    // Zero field area: what a taken record starts from.
    void Clear();
    // Starts a record of this type and subtype on a clear field area.
    void SetType(uint8_t type, uint8_t subtype);

    DatHeader& Header() { return m_area.header; }
    const DatHeader& Header() const { return m_area.header; }
    DatFieldUnion& Fields() { return m_area.fields; }
    const DatFieldUnion& Fields() const { return m_area.fields; }
    // The total length in the mirror (for the long types, low byte plus 256 times the subtype byte).
    uint32_t TotalLength() const;

#define OLIX_DAT_DECLARE_BODY(name, member)                                                                  \
    static bool Write_##name(DatFieldUnion& fields, CByteWriter& out);                                       \
    static bool Read_##name(DatFieldUnion& fields, CByteReader& in);
    OLIX_DAT_BODIES(OLIX_DAT_DECLARE_BODY)
#undef OLIX_DAT_DECLARE_BODY
    static bool Write_34(DatFieldUnion& fields, CByteWriter& out);
    // Refuses a block without its two values or without data.
    static bool Write_98(DatFieldUnion& fields, CByteWriter& out);
    static bool Read_98(DatFieldUnion& fields, CByteReader& in);

private:
    // Dispatches the body in `in` by the mirror's type and subtype.
    bool ReadFields(CByteReader& in, bool wholeRecord);

    DatFieldArea m_area{};
};

// Every record file manager's pool; running short is logged each time.
using CDatRecordPool = CRecordPool<CDatRecord, 184>;
inline constexpr const char* kNoFreeDatRecordText = "Error retrieving dat record packet!";

// A free, cleared record with its reference taken, or null (logged).
inline CDatRecord* GetFreeDatRecord(CDatRecordPool& pool)
{
    return pool.Take();
}

/*
 * Frames, writes and reads ".dat" records. Each record starts with marker, length, subtype and
 * type bytes; for long types the subtype byte carries the length's high byte. A table maps type
 * and subtype to body write and read functions. Serialize writes the header and body and then
 * stores the real length, while ParseHeader, ParseBody and Decode take a header and pass the body
 * to the matching reader. A type with no table entry cannot be written but reads as header only.
 */
#include "Host/OLIXSvc/recording/DatRecord.h"

#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Platform/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kAnySubtype = -1;

// One table row: a type, a subtype or kAnySubtype, and the body's write and read functions.
struct BodyCodec {
    uint8_t type;
    int subtype;
    bool (*write)(DatFieldUnion&, CByteWriter&);
    bool (*read)(DatFieldUnion&, CByteReader&); // null: the type is written only
};

// clang-format off
const BodyCodec kCodecs[] = {
    {0, kAnySubtype, CDatRecord::Write_0, CDatRecord::Read_0},
    {5, 0, CDatRecord::Write_5_0, CDatRecord::Read_5_0},
    {5, 1, CDatRecord::Write_5_1, CDatRecord::Read_5_1},
    {5, 2, CDatRecord::Write_5_2, CDatRecord::Read_5_2},
    {5, 3, CDatRecord::Write_5_3, CDatRecord::Read_5_3},
    {5, 4, CDatRecord::Write_5_4, CDatRecord::Read_5_4},
    {5, 5, CDatRecord::Write_5_5, CDatRecord::Read_5_5},
    {5, 6, CDatRecord::Write_5_6, CDatRecord::Read_5_6},
    {5, 7, CDatRecord::Write_5_7, CDatRecord::Read_5_7},
    {11, kAnySubtype, CDatRecord::Write_11, CDatRecord::Read_11},
    {12, kAnySubtype, CDatRecord::Write_12, CDatRecord::Read_12},
    {15, kAnySubtype, CDatRecord::Write_15, CDatRecord::Read_15},
    {17, kAnySubtype, CDatRecord::Write_17, CDatRecord::Read_17},
    {19, 0, CDatRecord::Write_19_0, CDatRecord::Read_19_0},
    {19, 5, CDatRecord::Write_19_0, CDatRecord::Read_19_0},
    {19, 1, CDatRecord::Write_19_1, CDatRecord::Read_19_1},
    {19, 3, CDatRecord::Write_19_3, CDatRecord::Read_19_3},
    {19, 7, CDatRecord::Write_19_7, CDatRecord::Read_19_7},
    {19, 8, CDatRecord::Write_19_8, CDatRecord::Read_19_8},
    {20, 0, CDatRecord::Write_20_0, CDatRecord::Read_20_0},
    {20, 1, CDatRecord::Write_20_1, CDatRecord::Read_20_1},
    {21, kAnySubtype, CDatRecord::Write_21, CDatRecord::Read_21},
    {25, kAnySubtype, CDatRecord::Write_25, CDatRecord::Read_25},
    {26, 0, CDatRecord::Write_26_0, CDatRecord::Read_26_0},
    {26, 1, CDatRecord::Write_26_1, CDatRecord::Read_26_1},
    {27, kAnySubtype, CDatRecord::Write_27, CDatRecord::Read_27},
    {28, kAnySubtype, CDatRecord::Write_28, CDatRecord::Read_28},
    {29, kAnySubtype, CDatRecord::Write_29, CDatRecord::Read_29},
    {30, kAnySubtype, CDatRecord::Write_30, CDatRecord::Read_30},
    {34, kAnySubtype, CDatRecord::Write_34, nullptr},
    {40, kAnySubtype, CDatRecord::Write_40, CDatRecord::Read_40},
    {98, kAnySubtype, CDatRecord::Write_98, CDatRecord::Read_98},
    {101, kAnySubtype, CDatRecord::Write_101, CDatRecord::Read_101},
    {102, kAnySubtype, CDatRecord::Write_102, CDatRecord::Read_102},
};
// clang-format on

const BodyCodec* FindCodec(uint8_t type, uint8_t subtype)
{
    // The subtype byte of a long type holds the length's high byte, so it never selects a codec.
    bool anySubtype = CDatRecord::IsLongType(type);
    // The first match wins, so row order matters; subtypes 0 and 5 of type 19 share one codec
    // pair.
    for (const BodyCodec& codec : kCodecs) {
        if (codec.type == type && (codec.subtype == kAnySubtype || anySubtype || codec.subtype == subtype))
            return &codec;
    }
    return nullptr;
}

uint32_t FramedLength(const uint8_t* header)
{
    // header[1] is the low length byte, and for long types header[2] is the high byte: 0x10 and
    // 0x02 give 16 + 512 = 528.
    return CDatRecord::IsLongType(header[3]) ? header[1] + 256u * header[2] : header[1];
}

} // namespace

bool CDatRecord::IsLongType(uint8_t type)
{
    // Only these types may frame more than a one-byte length, giving up their subtype byte to do
    // so.
    return type == 12 || type == 17 || type == 27 || type == 29 || type == 102;
}

bool CDatRecord::IsKnown(uint8_t type, uint8_t subtype)
{
    return FindCodec(type, subtype) != nullptr;
}

uint32_t CDatRecord::TotalLength() const
{
    // Relies on the header fields lying in marker, length, subtype, type order, the order SetType
    // fills them in.
    return FramedLength(&m_area.header.marker);
}

uint32_t CDatRecord::GetBodySize() const
{
    uint32_t total = TotalLength();
    // Guards against a length below the header size, which would otherwise wrap around to a huge
    // body size.
    return total < kHeaderSize ? 0 : total - kHeaderSize;
}

bool CDatRecord::ParseHeader(const uint8_t* bytes, uint32_t count)
{
    if (count < kHeaderSize)
        return false;
    std::memcpy(&m_area.header, bytes, kHeaderSize);
    uint32_t total = TotalLength();
    // Accepts totals from the header size up to just below kWriterLimit. Only the header is
    // copied; the fields keep their old values.
    return total >= kHeaderSize && total < kWriterLimit;
}

bool CDatRecord::Decode(const uint8_t* bytes, uint32_t count)
{
    // Reads body bytes against the header already held, at most kMaxBytes of them. The fields are
    // not cleared first.
    CByteReader in(bytes, std::min(count, kMaxBytes), true);
    return ReadFields(in, false);
}

bool CDatRecord::ParseBody(const uint8_t* bytes, uint32_t count)
{
    Clear();
    if (count < kHeaderSize)
        return false;
    std::memcpy(&m_area.header, bytes, kHeaderSize);
    uint32_t total = TotalLength();
    if (total < kHeaderSize)
        return false;
    // The reader is limited by the bytes given, the framed length and kMaxBytes: count 40 with
    // total 30 gives 30 minus the header size.
    CByteReader in(bytes + kHeaderSize, std::min({count, total, kMaxBytes}) - kHeaderSize, true);
    return ReadFields(in, true);
}

bool CDatRecord::ReadFields(CByteReader& in, bool wholeRecord)
{
    const DatHeader& header = m_area.header;
    // A type 30 body decoded alone reaches its codec only for subtype 3. Subtype 0 reads two
    // fields, and other subtypes succeed with nothing read.
    if (header.type == 30 && !wholeRecord && header.subtype != 3) {
        if (header.subtype != 0)
            return true;
        CDatFieldReader io(in);
        return io(m_area.fields.r30_0.first) && io(m_area.fields.r30_0.second);
    }
    const BodyCodec* codec = FindCodec(header.type, header.subtype);
    // Unknown types and write-only ones such as type 34 succeed and leave the fields untouched.
    return !codec || !codec->read || codec->read(m_area.fields, in);
}

bool CDatRecord::Serialize(uint8_t* buffer, uint32_t room, uint32_t& count)
{
    const DatHeader& header = m_area.header;
    const BodyCodec* codec = FindCodec(header.type, header.subtype);
    // Unlike reading, a type with no codec cannot be written.
    if (!codec)
        return false;
    CByteWriter out(true, CByteWriter::kNoEscape);
    out.Clear();
    out.PutU8(kMarker);
    // The length byte is a placeholder here; the real total is stored after the body is written.
    out.PutU8(header.length);
    out.PutU8(header.subtype);
    out.PutU8(header.type);
    if (!codec->write(m_area.fields, out) || out.Failed())
        return false;
    uint32_t total = out.Length();
    bool longType = IsLongType(header.type);
    // The one-byte length cannot frame more: a longer short record would misframe every later one.
    if (!longType && total > kMaxShortLength)
        return false;
    // count is set before the room check, so after a false return it still holds the size needed.
    // A record exactly as large as room is refused.
    count = total;
    if (total >= room)
        return false;
    std::memcpy(buffer, out.Data(), total);
    if (longType)
        plat::StoreLe<uint16_t>(buffer + 1, static_cast<uint16_t>(total));
    else
        buffer[1] = static_cast<uint8_t>(total);
    return true;
}

void CDatRecord::Clear()
{
    std::memset(&m_area, 0, sizeof m_area);
}

void CDatRecord::SetType(uint8_t type, uint8_t subtype)
{
    Clear();
    // The length stays 0 until Serialize stores the real one.
    m_area.header = {kMarker, 0, subtype, type};
}

/*
 * Reads the payload of each ZEMP client request by its id: the reader chosen for an id picks the
 * form from how many bytes remain (eCategoryRequest for a query, eCategorySetRequest for a set),
 * decodes the set form's fields into a layout struct and stores that layout in the caller's
 * fields. FieldReader wraps a CByteReader with a sticky success flag, so a reader can read every
 * field unconditionally and check once at the end. Ok() only asks that no field was missing, while
 * AllConsumed() also refuses leftover bytes. SetFormOfLength and PortQueryOrSet cover the common
 * shapes, and the Parse functions cover the variable ones. FindZEMPRequestLayout scans the
 * kLayouts table linearly, and a null reader there means the request has no fields.
 */
#include "Host/OLIXSvc/comms/ZEMPRequestReaders.h"

#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/wire/PacketKind.h"

#include <algorithm>
#include <bit>

namespace {

// Reads fields in order and remembers whether every one was there.
class FieldReader {
public:
    // Holds a reference only, so the CByteReader must outlive the FieldReader.
    explicit FieldReader(CByteReader& reader) : m_reader(reader) {}

    uint8_t U8()
    {
        uint8_t value = 0;
        // The read is the left operand, so it still runs and consumes bytes after an earlier
        // failure; m_ok can only go from true to false.
        m_ok = m_reader.GetU8(value).ok && m_ok;
        return value;
    }
    uint16_t U16()
    {
        uint16_t value = 0;
        m_ok = m_reader.GetU16(value).ok && m_ok;
        return value;
    }
    uint32_t U32()
    {
        uint32_t value = 0;
        m_ok = m_reader.GetU32(value).ok && m_ok;
        return value;
    }
    // Takes the 32-bit pattern that U32 read and reinterprets it as a float, so byte order follows
    // GetU32.
    float F32() { return std::bit_cast<float>(U32()); }
    double F64()
    {
        double value = 0;
        m_ok = m_reader.GetDouble(value).ok && m_ok;
        return value;
    }
    // A null `out` reads and discards; each byte still counts toward the success flag, so skipping
    // past the end of the payload fails like any other read.
    void Bytes(uint8_t* out, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t byte = U8();
            if (out)
                out[i] = byte;
        }
    }
    void Skip(uint32_t count) { Bytes(nullptr, count); }

    bool Ok() const { return m_ok; }
    // Used by the exact readers: a short payload fails through m_ok, and a long one fails through
    // the remaining count.
    bool AllConsumed() const { return m_ok && m_reader.Remaining() == 0; }
    int32_t Remaining() const { return m_reader.Remaining(); }

private:
    CByteReader& m_reader;
    bool m_ok = true;
};

using Fields = ZEMPRequestFields;

// The common pattern: the set form has exactly `length` bytes; any other length is a query with no
// fields read.
template <int32_t Length, class Layout, void (*ReadSetForm)(FieldReader&, Layout&)>
bool SetFormOfLength(CByteReader& payload, Fields& fields, uint32_t& category)
{
    // Any other length, 0 and longer ones included, is a query that reads nothing and leaves
    // `fields` untouched. For example, kTwoBytes given 3 bytes gives a query.
    if (payload.Remaining() != Length) {
        category = eCategoryRequest;
        return true;
    }
    category = eCategorySetRequest;
    FieldReader in(payload);
    Layout layout{};
    ReadSetForm(in, layout);
    fields = layout;
    // Only Ok is checked, so bytes the layout's reader does not take are accepted.
    return in.Ok();
}

template <uint32_t Count>
void ReadByteValues(FieldReader& in, ZEMPByteValues& out)
{
    in.Bytes(out.values, Count);
}

template <uint32_t Count>
void ReadWordValues(FieldReader& in, ZEMPWordValues& out)
{
    for (uint32_t i = 0; i < Count; ++i)
        out.values[i] = in.U16();
}

// With the table's length 17, the 16 bytes after the mode byte hold four 4-byte floats.
void ReadOperatingParameters(FieldReader& in, ZEMPOperatingParameters& out)
{
    out.mode = in.U8();
    for (float& value : out.values)
        value = in.F32();
}

void ReadLongValue(FieldReader& in, ZEMPLongValue& out) { out.value = in.U32(); }

// 4 switch bytes plus 4 reserved bytes make the 8 bytes that the table's entry expects.
void ReadFeatureSwitches(FieldReader& in, ZEMPFeatureSwitches& out)
{
    in.Bytes(out.switches, 4);
    in.Bytes(out.reserved, 4);
}

void ReadWordAndBytes(FieldReader& in, ZEMPWordAndBytes& out)
{
    out.value = in.U16();
    in.Bytes(out.bytes, sizeof out.bytes);
}

// 1 mode byte plus 4 bytes make the set form of length 5; the same holds for
// ReadMeasOutputInterval's byte and 32-bit interval.
void ReadStatsSwitch(FieldReader& in, ZEMPStatsSwitch& out)
{
    out.mode = in.U8();
    in.Bytes(out.bytes, 4);
}

void ReadMeasOutputInterval(FieldReader& in, ZEMPMeasOutputInterval& out)
{
    out.mode = in.U8();
    out.intervalMs = in.U32();
}

void ReadPortSettings(FieldReader& in, ZEMPPortConfig& out) { in.Bytes(out.settings, sizeof out.settings); }

// The sizes add up to the table's 26 bytes: 1+1+2+2+2+8+4+2+2+1+1.
void ReadDGPSConfig(FieldReader& in, ZEMPDGPSConfig& out)
{
    out.mode = in.U8();
    out.byte1 = in.U8();
    out.word2 = in.U16();
    out.word4 = in.U16();
    out.word6 = in.U16();
    out.value8 = in.F64();
    out.long16 = in.U32();
    out.word20 = in.U16();
    out.word22 = in.U16();
    out.flags = in.U8();
    out.byte25 = in.U8();
}

bool ParseHardReset(CByteReader& payload, Fields& fields, uint32_t& category)
{
    // The category is set before the length check, so a refused request still reads as a set.
    category = eCategorySetRequest;
    // Only a payload of exactly one mode byte is accepted.
    if (payload.Remaining() != 1)
        return false;
    FieldReader in(payload);
    fields = ZEMPResetRequest{true, in.U8()};
    return in.Ok();
}

bool ParseSoftReset(CByteReader& payload, Fields& fields, uint32_t& category)
{
    category = eCategorySetRequest;
    // Zero or one byte is accepted; with no byte the request carries hasMode false and mode 0.
    if (payload.Remaining() > 1)
        return false;
    FieldReader in(payload);
    // Taken before the conditional read below consumes the byte.
    const bool hasMode = payload.Remaining() == 1;
    fields = ZEMPResetRequest{hasMode, hasMode ? in.U8() : uint8_t{0}};
    return in.Ok();
}

// Exact: a count of systems, then per system its code, a count n and n mask bytes. More systems than
// the layout holds fail the request; more than 39 bytes of one system are read but not kept.
bool ParseSVMaskRequest(CByteReader& payload, Fields& fields, uint32_t& category)
{
    FieldReader in(payload);
    ZEMPSVMaskRequest layout{};
    layout.systemCount = in.U8();
    // Refused before any system is read, so indexing `systems` stays inside the layout.
    if (layout.systemCount > ZEMPSVMaskRequest::kMaxSystems)
        return false;
    uint32_t total = 0;
    // Stops at the first missing byte; AllConsumed then reports the failure.
    for (uint32_t s = 0; s < layout.systemCount && in.Ok(); ++s) {
        ZEMPSVMaskRequest::System& system = layout.systems[s];
        system.system = in.U8();
        system.count = in.U8();
        const uint32_t kept = std::min<uint32_t>(system.count, ZEMPSVMaskRequest::kMaxSatellites);
        in.Bytes(system.satellites, kept);
        // The bytes beyond kMaxSatellites are consumed, so the next system's code is read from its
        // proper place.
        in.Skip(system.count - kept);
        total += system.count;
    }
    // A total of zero declared satellites, such as the payload {1, code, 0} or a system count of
    // 0, makes the request a query.
    category = total != 0 ? eCategorySetRequest : eCategoryRequest;
    fields = layout;
    return in.AllConsumed();
}

bool ParseSatDataRequest(CByteReader& payload, Fields& fields, uint32_t& category)
{
    // Exactly 3 bytes is a query and any other length a set. Both forms read the same three bytes:
    // fewer fail through Ok, and further bytes are left unread.
    category = payload.Remaining() == 3 ? eCategoryRequest : eCategorySetRequest;
    FieldReader in(payload);
    ZEMPSatDataRequest layout{};
    layout.operation = in.U8();
    layout.dataType = in.U8();
    layout.satellite = in.U8();
    fields = layout;
    return in.Ok();
}

// Latin-1 (the system's 8-bit code page) to 16-bit text; at most 127 characters are kept, and
// their count, so that a zero byte inside the text is seen rather than taken for its end.
void ReadText(FieldReader& in, bool store, char16_t* out, uint8_t& kept)
{
    // A length byte, then that many bytes. All of them are consumed even when not stored, so a
    // following text starts at its own length byte.
    const uint8_t length = in.U8();
    kept = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t byte = in.U8();
        // The `kept + 1` test keeps one slot free for the terminator written below.
        if (store && kept + 1u < ZEMPItemRequest::kTextCapacity)
            out[kept++] = static_cast<char16_t>(byte);
    }
    // Written even when nothing is stored, so an unstored text is an empty string with kept 0.
    out[kept] = u'\0';
}

// The category stays a query; the request holds when the selector byte is there, whatever its item.
bool ParseItem(CByteReader& payload, Fields& fields, uint32_t& category)
{
    category = eCategoryRequest;
    // Taken before any read: a payload of 128 bytes or more still has its texts read through, but
    // stores none of them.
    const bool shortPayload = payload.Remaining() < 128;
    FieldReader in(payload);
    ZEMPItemRequest layout{};
    layout.selector = in.U8();
    // A missing selector is the reader's only failure.
    if (!in.Ok())
        return false;
    switch (layout.selector) {
    case 0x40:
    case 0x42:
        layout.flag = in.U8();
        // A flag of 0 means the request carries no folder or file name.
        if (layout.flag != 0) {
            ReadText(in, shortPayload, layout.folder, layout.folderLength);
            ReadText(in, shortPayload, layout.fileName, layout.fileNameLength);
            // The texts count only when they were stored and both were read whole.
            layout.hasTexts = shortPayload && in.Ok();
        }
        break;
    case 0x22:
        // A selector of 0x22 takes two value bytes and 0x23 four. Missing bytes leave zeros and do
        // not fail, since the reader returns true.
        in.Bytes(layout.values, 2);
        break;
    case 0x23:
        in.Bytes(layout.values, 4);
        break;
    default:
        break;
    }
    fields = layout;
    return true;
}

bool ParseDGPSMode(CByteReader& payload, Fields& fields, uint32_t& category)
{
    if (payload.Remaining() == 0) {
        category = eCategoryRequest;
        return true;
    }
    category = eCategorySetRequest;
    // Only a 4-byte payload carries the reserved byte and the station word. Any other non-empty
    // length is a set that reads only the mode and accepts the remaining bytes unread.
    const bool withStation = payload.Remaining() == 4;
    FieldReader in(payload);
    ZEMPDGPSMode layout{};
    layout.mode = in.U8();
    if (withStation) {
        layout.hasStation = true;
        layout.reserved = in.U8();
        layout.station = in.U16();
    }
    fields = layout;
    return in.Ok();
}

// Exact: one byte is a query for a port; `setLength` bytes set it; other lengths fail.
template <class Layout, int32_t SetLength, void (*ReadRest)(FieldReader&, Layout&)>
bool PortQueryOrSet(CByteReader& payload, Fields& fields, uint32_t& category)
{
    const int32_t length = payload.Remaining();
    // For example, ReadNMEAOption's set form is port 1 + option 1 + 2 skipped bytes = 4, and
    // ReadNMEAIntervalMask's is 1 + 1 + 4 = 6.
    if (length != 1 && length != SetLength)
        return false;
    category = length == 1 ? eCategoryRequest : eCategorySetRequest;
    FieldReader in(payload);
    Layout layout{};
    layout.port = in.U8();
    if (length == SetLength)
        ReadRest(in, layout);
    fields = layout;
    return in.AllConsumed();
}

void ReadNMEAOption(FieldReader& in, ZEMPNMEAOptions& out)
{
    out.option = in.U8();
    in.Skip(2);
}

void ReadNMEAIntervalMask(FieldReader& in, ZEMPNMEAIntervalMask& out)
{
    out.intervalSeconds = in.U8();
    out.sentenceMask = in.U32();
}

bool ParseNMEAFormatOptions(CByteReader& payload, Fields& fields, uint32_t& category)
{
    // Captured before the reads below shrink the remaining count.
    const int32_t length = payload.Remaining();
    FieldReader in(payload);
    ZEMPNMEAFormatOptions layout{};
    layout.port = in.U8();
    layout.selector = in.U8();
    // A selector of 5 or more would index past kValues. A payload of fewer than 2 bytes fails
    // through Ok.
    if (!in.Ok() || layout.selector >= 5 || length > 5)
        return false;
    category = length == 2 ? eCategoryRequest : eCategorySetRequest;
    if (length > 2) {
        // A set form must be exactly 2 + kValues[selector] bytes. For example, selector 4 with 5
        // bytes reads 3 values and consumes everything, while selector 0 with 5 bytes leaves one
        // byte and fails.
        constexpr uint32_t kValues[5] = {2, 2, 1, 1, 3};
        in.Bytes(layout.values, kValues[layout.selector]);
    }
    fields = layout;
    return in.AllConsumed();
}

bool ParsePortConfig(CByteReader& payload, Fields& fields, uint32_t& category)
{
    // Ten bytes are the port byte followed by the settings. Any other length is a query that reads
    // the port alone, so an empty payload fails and extra bytes are accepted.
    const bool setForm = payload.Remaining() == 10;
    category = setForm ? eCategorySetRequest : eCategoryRequest;
    FieldReader in(payload);
    ZEMPPortConfig layout{};
    layout.port = in.U8();
    if (setForm)
        ReadPortSettings(in, layout);
    fields = layout;
    return in.Ok();
}

bool ParseSatReportRequest(CByteReader& payload, Fields& fields, uint32_t& category)
{
    // Always a query. Only a 5-byte payload fills the fields (three values, then two bytes passed
    // over); every other length is accepted with `fields` untouched.
    category = eCategoryRequest;
    if (payload.Remaining() != 5)
        return true;
    FieldReader in(payload);
    ZEMPReportRequest layout{};
    in.Bytes(layout.values, 3);
    in.Skip(2);
    fields = layout;
    return in.Ok();
}

bool ParseModuleReportRequest(CByteReader& payload, Fields& fields, uint32_t& category)
{
    const int32_t length = payload.Remaining();
    if (length == 0) {
        category = eCategoryRequest;
        return true;
    }
    // Besides the empty query, only exactly 4 bytes are accepted: three values and one byte passed
    // over.
    if (length != 4)
        return false;
    category = eCategorySetRequest;
    FieldReader in(payload);
    ZEMPReportRequest layout{};
    in.Bytes(layout.values, 3);
    in.Skip(1);
    fields = layout;
    return in.AllConsumed();
}

// Exact: a count and that many pairs; more pairs than the two seven-entry lists hold fail.
bool ParseConfigReport(CByteReader& payload, Fields& fields, uint32_t& category)
{
    if (payload.Remaining() == 0) {
        category = eCategoryRequest;
        return true;
    }
    category = eCategorySetRequest;
    FieldReader in(payload);
    ZEMPConfigReport layout{};
    layout.count = in.U8();
    // Checked before the loop, so `first` and `second` are never indexed past kMaxPairs. For
    // example, a count of 2 needs 1 + 2·2 = 5 bytes in all.
    if (layout.count > ZEMPConfigReport::kMaxPairs)
        return false;
    for (uint32_t i = 0; i < layout.count; ++i) {
        layout.first[i] = in.U8();
        layout.second[i] = in.U8();
    }
    fields = layout;
    return in.AllConsumed();
}

bool IsListedSatellite(uint8_t satellite)
{
    return satellite <= 11 || (satellite >= 120 && satellite <= 158);
}

// Exact: a count and that many pairs of satellite and value; a satellite outside 0..11 and
// 120..158 fails the request, and so do more pairs than the list holds.
bool ParseSVList(CByteReader& payload, Fields& fields, uint32_t& category)
{
    if (payload.Remaining() == 0) {
        category = eCategoryRequest;
        return true;
    }
    category = eCategorySetRequest;
    FieldReader in(payload);
    ZEMPSVList layout{};
    layout.count = in.U8();
    if (layout.count > ZEMPSVList::kMaxPairs)
        return false;
    for (uint32_t i = 0; i < layout.count; ++i) {
        layout.satellites[i] = in.U8();
        layout.values[i] = in.U8();
        // Checked only after a complete pair; a missing byte fails through AllConsumed instead.
        if (in.Ok() && !IsListedSatellite(layout.satellites[i]))
            return false;
    }
    fields = layout;
    return in.AllConsumed();
}

// A byte count, then the bytes. A block longer than the field holds is accepted with length 0; a
// count that differs from the bytes that came is refused, so that the count never claims more bytes
// than the request carries.
bool ParseRawBlock(CByteReader& payload, Fields& fields, uint32_t& category)
{
    category = eCategorySetRequest;
    FieldReader in(payload);
    ZEMPRawBlock layout{};
    const uint32_t declared = in.U32();
    if (!in.Ok())
        return false;
    // The bytes left after the 4-byte count.
    const uint32_t present = static_cast<uint32_t>(in.Remaining());
    // When the bytes fit the field, the count must match them exactly (for example, a count of 3
    // followed by 3 bytes gives length 3). When they do not fit, neither the count nor the bytes
    // are read, and the request succeeds with length 0.
    if (present <= ZEMPRawBlock::kCapacity) {
        if (declared != present)
            return false;
        layout.length = present;
        in.Bytes(layout.bytes, present);
    }
    fields = layout;
    return in.Ok();
}

// 0x27 names the signal levels it asks for in its first byte, 0 when it has none; further bytes are
// passed over and every form is a query.
bool ParseSignalLevelRequest(CByteReader& payload, Fields& fields, uint32_t&)
{
    // Reads straight from the payload without a FieldReader. values[0] stays 0 when the payload is
    // empty, and `category` is not written here.
    ZEMPByteValues layout{};
    if (payload.Remaining() > 0)
        (void)payload.GetU8(layout.values[0]);
    fields = layout;
    return true;
}

// Shared instantiations for the fixed-length set forms: kOneWord is 2 bytes holding one word, and
// kTwoWords is 4 bytes holding two.
constexpr auto kOneByte = &SetFormOfLength<1, ZEMPByteValues, &ReadByteValues<1>>;
constexpr auto kTwoBytes = &SetFormOfLength<2, ZEMPByteValues, &ReadByteValues<2>>;
constexpr auto kThreeBytes = &SetFormOfLength<3, ZEMPByteValues, &ReadByteValues<3>>;
constexpr auto kFourBytes = &SetFormOfLength<4, ZEMPByteValues, &ReadByteValues<4>>;
constexpr auto kOneWord = &SetFormOfLength<2, ZEMPWordValues, &ReadWordValues<1>>;
constexpr auto kTwoWords = &SetFormOfLength<4, ZEMPWordValues, &ReadWordValues<2>>;

// Each entry is id, sub-id flag, classic-only flag and reader. 0x6B00 and 0x6B01 share one reader,
// and the null readers mark ids without fields.
const ZEMPRequestLayout kLayouts[] = {
    {0x1E, false, false, &ParseHardReset},
    {0x25, false, false, &ParseSoftReset},
    {0x1F, false, false, kTwoBytes},
    {0x39, false, true, kTwoBytes},
    {0x3B, false, false, kTwoBytes},
    {0x3C, false, false, kTwoBytes},
    {0x6E01, true, false, kTwoBytes},
    {0x22, false, false, kOneByte},
    {0x75, false, false, kOneByte},
    {0x35, false, false, kFourBytes},
    {0x70, false, false, kFourBytes},
    {0x2C, false, true, &SetFormOfLength<17, ZEMPOperatingParameters, &ReadOperatingParameters>},
    {0x2C01, true, false, &SetFormOfLength<4, ZEMPLongValue, &ReadLongValue>},
    {0x2C02, true, false, &SetFormOfLength<8, ZEMPFeatureSwitches, &ReadFeatureSwitches>},
    {0x2C10, true, false, nullptr},
    {0x2C11, true, false, &SetFormOfLength<16, ZEMPWordAndBytes, &ReadWordAndBytes>},
    {0x3901, true, false, &ParseSVMaskRequest},
    {0x38, false, false, &ParseSatDataRequest},
    {0x3F, false, false, &ParseItem},
    {0x62, false, false, &ParseDGPSMode},
    {0x6A01, true, false, kThreeBytes},
    {0x6B00, true, false, &SetFormOfLength<5, ZEMPStatsSwitch, &ReadStatsSwitch>},
    {0x6B01, true, false, &SetFormOfLength<5, ZEMPStatsSwitch, &ReadStatsSwitch>},
    {0x6B02, true, false, nullptr},
    {0x6B03, true, false, nullptr},
    {0x6E05, true, false, &SetFormOfLength<5, ZEMPMeasOutputInterval, &ReadMeasOutputInterval>},
    {0x7A07, true, false, &PortQueryOrSet<ZEMPNMEAOptions, 4, &ReadNMEAOption>},
    {0x7AC0, true, false, &PortQueryOrSet<ZEMPNMEAIntervalMask, 6, &ReadNMEAIntervalMask>},
    {0x7AC6, true, false, &ParseNMEAFormatOptions},
    {0x7C00, true, false, kOneByte},
    {0x7C01, true, false, kTwoBytes},
    {0x7C02, true, false, kTwoWords},
    {0x7C03, true, false, kOneWord},
    {0x77, false, false, kOneWord},
    {0xBC, false, false, &ParsePortConfig},
    {0x8E89, true, false, &SetFormOfLength<26, ZEMPDGPSConfig, &ReadDGPSConfig>},
    {0x8E9A, true, false, nullptr},
    {0x8EB100, true, false, &ParseSatReportRequest},
    {0x8EB102, true, false, &ParseModuleReportRequest},
    {0x8EB103, true, false, &ParseConfigReport},
    {0x8EA500, true, false, &ParseSVList},
    {0x1A00, false, false, &ParseRawBlock},
    {0x1A, false, true, nullptr},
    {0x27, false, false, &ParseSignalLevelRequest},
};

} // namespace

// Returns the first entry whose id matches, or null. The pointer refers to the static table, so it
// stays valid for the program's lifetime.
const ZEMPRequestLayout* FindZEMPRequestLayout(uint32_t id)
{
    for (const ZEMPRequestLayout& layout : kLayouts)
        if (layout.id == id)
            return &layout;
    return nullptr;
}

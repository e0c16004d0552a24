/*
 * Decodes ZEMP frames for the tests without the code under test. DecodeFrame picks the framing by
 * the first byte: 0x80 selects DecodeNewer, anything else selects DecodeClassic. Each undoes the
 * byte doubling and checks the bounds, the length and the sums. DecodeReport adds checks from the
 * tables: whether a classic frame carries a sum (kSummed), which id the frame must carry
 * (NewerId), and the payload size (kFixedSizes). FieldReader then reads the payload most
 * significant byte first through a cursor. It holds a reference, so the payload must outlive the
 * reader. Every failure returns nullopt and, through Fail, a reason.
 */
#include "ZEMPReportDecoder.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace zempcheck {

namespace {

// The reason is stored only when the caller passed somewhere to put it; the result is always
// empty.
std::optional<DecodedReport> Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

// Classic: 10 id... data (10 doubled) [sum hi lo] 10 03. The optional sum counts the bytes after the
// first id byte as they travel, so a doubled 10 counts twice.
std::optional<DecodedReport> DecodeClassic(const Bytes& f, int idBytes, bool withSum, std::string* error)
{
    // The minimum frame is 3 + idBytes bytes: the leading 10, the id bytes and the closing 10 03.
    // That leaves an empty body.
    if (f.size() < static_cast<size_t>(3 + idBytes) || f[0] != 0x10 || f[f.size() - 2] != 0x10 ||
        f.back() != 0x03)
        return Fail(error, "classic frame bounds");
    DecodedReport report;
    uint32_t wireSum = 0;
    // The id is built big-endian. The sum skips the first id byte, so for id 0x8B00 the sum starts
    // at 0x00.
    for (int i = 1; i <= idBytes; ++i) {
        report.id = report.id << 8 | f[i];
        if (i > 1)
            wireSum += f[i];
    }
    Bytes body;
    std::vector<uint32_t> sumBefore; // the travelling sum before each body byte
    // The loop stops before the closing 10 03.
    for (size_t i = 1 + idBytes; i + 2 < f.size(); ++i) {
        sumBefore.push_back(wireSum);
        if (f[i] == 0x10) {
            // The partner of a 10 must be a second 10 that lies before the trailer. Otherwise the
            // trailer's own 10 would be taken as the escape.
            if (i + 3 >= f.size() || f[i + 1] != 0x10)
                return Fail(error, "lone DLE in classic data");
            // A doubled 10 travelled as two bytes, so it adds 0x20 to the sum but yields one body
            // byte.
            wireSum += 0x20;
            body.push_back(0x10);
            ++i;
        } else {
            wireSum += f[i];
            body.push_back(f[i]);
        }
    }
    if (withSum) {
        if (body.size() < 2)
            return Fail(error, "classic sum missing");
        // sumBefore has one entry per body byte, so this is the sum up to but excluding the two
        // carried sum bytes. For id 0x8B00 with data 01 02, the sum is 0x00+0x01+0x02 = 3, so the
        // frame must end its body with 00 03.
        const uint32_t expected = sumBefore[body.size() - 2] & 0xFFFF;
        const uint32_t carried = body[body.size() - 2] << 8 | body.back();
        if (carried != expected)
            return Fail(error, "classic 16-bit sum");
        // The sum bytes are removed from the payload only after they have matched.
        body.resize(body.size() - 2);
    }
    report.payload = body;
    return report;
}

// Newer: 80 idH idL lenH lenL data (80 doubled) ckH ckL 80 01. Each two-byte value is two 6-bit
// halves shifted left by one, high half first; the length counts the data bytes as sent and the
// 12-bit sum adds the id, length and data bytes as sent.
std::optional<DecodedReport> DecodeNewer(const Bytes& f, std::string* error)
{
    // Nine bytes is the frame with no data: 80, the two id bytes, the two length bytes, the two
    // check bytes, then 80 01.
    if (f.size() < 9 || f[0] != 0x80 || f[f.size() - 2] != 0x80 || f.back() != 0x01)
        return Fail(error, "newer frame bounds");
    // Each byte carries six bits in bits 1 to 6. For example, 0x02 0x04 gives (1 << 6) | 2 = 66.
    auto half = [](uint8_t hi, uint8_t lo) { return ((hi >> 1) & 63u) << 6 | ((lo >> 1) & 63u); };
    // Only the length and check bytes use the half encoding, so only they must keep bits 0 and 7
    // clear.
    if ((f[3] | f[4] | f[f.size() - 4] | f[f.size() - 3]) & 0x81)
        return Fail(error, "newer half with bit 0 or 7");
    const uint32_t length = half(f[3], f[4]);
    // The length counts data bytes as sent, doubled 0x80 included, so it must equal everything
    // between the header and the four closing bytes.
    if (length != f.size() - 9)
        return Fail(error, "newer length");
    uint32_t sum = f[1] + f[2] + f[3] + f[4];
    DecodedReport report;
    report.newer = true;
    report.id = f[1] << 8 | f[2];
    for (size_t i = 5; i < 5 + length; ++i) {
        sum += f[i];
        if (f[i] == 0x80) {
            // An escape pair must lie wholly inside the counted data.
            if (i + 1 >= 5 + length || f[i + 1] != 0x80)
                return Fail(error, "lone 0x80 in newer data");
            // Both bytes of a doubled 0x80 enter the sum, so a 0x80 data byte adds 0x100.
            sum += f[++i];
        }
        report.payload.push_back(f[i]);
    }
    if (half(f[f.size() - 4], f[f.size() - 3]) != (sum & 0xFFF))
        return Fail(error, "newer 12-bit sum");
    return report;
}

// The reports whose classic frame ends with the 16-bit running sum.
constexpr uint32_t kSummed[] = {0x6F01, 0x6F10, 0x6F20, 0x6F21, 0x6F22, 0x8B00, 0x8B01, 0x8B02,
                                0x8B03, 0x8F89, 0x8F9A, 0x8FA500, 0x8FB100, 0x8FB101, 0x8FB201};

struct FixedSize {
    uint32_t id;
    size_t bytes;
};
// Payload sizes of the reports that always have the same size.
constexpr FixedSize kFixedSizes[] = {
    {0x70, 4}, {0x76, 1}, {0x78, 2}, {0x7B07, 4}, {0x7BC0, 6}, {0x7D00, 1}, {0x7D01, 2}, {0x7D02, 4},
    {0x82, 4}, {0x83, 36}, {0x84, 36}, {0x8B00, 5}, {0x8B01, 5}, {0x8B02, 52}, {0x8B03, 47},
    {0x8F89, 26}, {0x8FA500, 79}, {0x8F9A, 22}, {0x8FB201, 25}, {0x8FB102, 9}, {0x8FB103, 11},
    {0x9C00, 21}, {0xBC, 10},
};

// The width follows from the value: up to 0xFF is one byte, up to 0xFFFF is two, and above that is
// three.
int ClassicIdBytes(uint32_t id) { return id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1; }

bool Contains(const uint32_t* first, const uint32_t* last, uint32_t id) { return std::find(first, last, id) != last; }

} // namespace

// For example, 0x8FB102 becomes 0x9502, 0x70 becomes 0x70FF, and 0x8F89 stays as it is.
uint32_t NewerId(uint32_t classicId)
{
    switch (classicId) {
    case 0x8FA500: return 0x9700;
    case 0x8FB201: return 0x9703;
    default: break;
    }
    if ((classicId >> 8) == 0x8FB1)
        return 0x9500 | (classicId & 0xFF);
    return classicId <= 0xFF ? (classicId << 8 | 0xFF) : classicId;
}

std::optional<DecodedReport> DecodeReport(const Bytes& frame, uint32_t classicId, std::string* error)
{
    // kSummed only matters for classic frames, because DecodeFrame ignores it for the newer
    // framing.
    const bool summed = Contains(std::begin(kSummed), std::end(kSummed), classicId);
    auto report = DecodeFrame(frame, ClassicIdBytes(classicId), summed, error);
    if (!report)
        return report;
    // A newer frame must carry the mapped two-byte id, and a classic frame the id exactly.
    if (report->id != (report->newer ? NewerId(classicId) : classicId))
        return Fail(error, "report id");
    // The size check applies to both framings. Ids missing from the table accept any payload size.
    for (const FixedSize& fixed : kFixedSizes)
        if (fixed.id == classicId && fixed.bytes != report->payload.size())
            return Fail(error, "report size " + std::to_string(report->payload.size()));
    return report;
}

std::optional<DecodedReport> DecodeFrame(const Bytes& frame, int classicIdBytes, bool classicSum, std::string* error)
{
    // An empty frame goes to the classic decoder, which rejects it on bounds.
    if (!frame.empty() && frame[0] == 0x80)
        return DecodeNewer(frame, error);
    return DecodeClassic(frame, classicIdBytes, classicSum, error);
}

uint8_t FieldReader::U8()
{
    // A read past the end throws and leaves the cursor where it was.
    if (m_at >= m_payload.size())
        throw std::out_of_range("report field past the payload");
    return m_payload[m_at++];
}

uint16_t FieldReader::U16()
{
    // The high byte is read into its own variable because C++ leaves unspecified which operand of
    // high << 8 | U8() runs first.
    const uint16_t high = U8();
    return static_cast<uint16_t>(high << 8 | U8());
}

uint32_t FieldReader::U32()
{
    // For the same reason, the first U16 is fixed as the high half before the second is read.
    const uint32_t high = U16();
    return high << 16 | U16();
}

float FieldReader::F32()
{
    const uint32_t bits = U32();
    float value;
    // memcpy moves the big-endian bit pattern into the float without breaking aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double FieldReader::F64()
{
    const uint64_t high = U32();
    const uint64_t bits = high << 32 | U32();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// If the payload runs out partway, the exception discards the bytes already gathered, but the
// cursor stays advanced past them.
Bytes FieldReader::Take(size_t count)
{
    Bytes out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(U8());
    return out;
}

} // namespace zempcheck

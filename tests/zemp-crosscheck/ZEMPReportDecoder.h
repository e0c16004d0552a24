#pragma once
// An independent reader of ZEMP report frames for the tests, written from the framing and report
// tables alone: it undoes the framing, checks every length and sum the frame carries, and reads the
// payload's fields most significant byte first.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zempcheck {

using Bytes = std::vector<uint8_t>;

struct DecodedReport {
    bool newer = false;
    uint32_t id = 0;  // classic: the id bytes as sent; newer: the 16-bit id
    Bytes payload;    // without escapes, id, length, sums and trailer
};

// One whole frame. `classicIdBytes` is the number of id bytes of a classic frame (1 to 3);
// `classicSum` says whether the classic frame ends with the 16-bit running sum. Null, with the
// reason in `error`, when anything does not check.
std::optional<DecodedReport> DecodeFrame(const Bytes& frame, int classicIdBytes, bool classicSum,
                                         std::string* error = nullptr);

// A report by its classic id (one to three bytes, as the classic frame carries it): the frame in
// either framing must carry that id (the newer framing's two-byte form of it), the classic sum
// where the report has one, and, for reports of a fixed size, exactly that many payload bytes.
std::optional<DecodedReport> DecodeReport(const Bytes& frame, uint32_t classicId, std::string* error = nullptr);

// The newer framing's id of a classic report id.
uint32_t NewerId(uint32_t classicId);

// Big-endian field reads from a payload; a read past the end throws std::out_of_range.
class FieldReader {
public:
    explicit FieldReader(const Bytes& payload) : m_payload(payload) {}
    uint8_t U8();
    int8_t S8() { return static_cast<int8_t>(U8()); }
    uint16_t U16();
    int16_t S16() { return static_cast<int16_t>(U16()); }
    uint32_t U32();
    int32_t S32() { return static_cast<int32_t>(U32()); }
    float F32();
    double F64();
    Bytes Take(size_t count);
    size_t Left() const { return m_payload.size() - m_at; }

private:
    const Bytes& m_payload;
    size_t m_at = 0;
};

} // namespace zempcheck

#pragma once
// The two directions of a payload codec. A codec is written once as a walk over its record's
// fields in wire order, `template <class Io, class R> void Walk(Io& io, R& record)`, and runs with
// a PayloadReader (decode) or a PayloadWriter (encode), so both directions always agree.
//
// After the first failure nothing more is read or written and list loops stop. A count that sizes
// a list is checked against the list's room in both directions: a decoder never writes past its
// record and an encoder never sends a count the record cannot back.
#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/wire/ByteWriter.h"

#include <bit>
#include <cstddef>
#include <cstdint>

class PayloadIo {
public:
    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }
    // Runs `step(i)` for i = 0 .. count - 1 while nothing failed.
    template <class Step>
    void Each(size_t count, Step step)
    {
        for (size_t i = 0; i < count && m_ok; ++i)
            step(i);
    }

protected:
    bool m_ok = true;
};

// Reads the reader's unread bytes in the reader's byte order with a cursor of its own, so that a
// walk costs no call per field; Finish moves the reader past the bytes taken. A read past the end
// takes the bytes that are left and stores 0; after a failure fields are left as they are.
class PayloadReader : public PayloadIo {
public:
    static constexpr bool kDecoding = true;

    explicit PayloadReader(CByteReader& reader)
        : m_reader(reader)
        , m_bytes(reader.Unread())
        , m_length(static_cast<size_t>(reader.Remaining()))
        , m_littleEndian(reader.IsLittleEndian())
    {
    }

    void operator()(uint8_t& v) { Read<uint8_t>(v); }
    void operator()(int8_t& v) { Read<uint8_t>(v); }
    void operator()(char& v) { Read<uint8_t>(v); }
    void operator()(uint16_t& v) { Read<uint16_t>(v); }
    void operator()(int16_t& v) { Read<uint16_t>(v); }
    void operator()(uint32_t& v) { Read<uint32_t>(v); }
    void operator()(float& v) { Read<uint32_t>(v); }
    void operator()(double& v) { Read<uint64_t>(v); }
    template <class T, size_t N>
    void operator()(T (&values)[N])
    {
        Each(N, [&](size_t i) { (*this)(values[i]); });
    }
    // A list count: refused when it exceeds `room`.
    void Count(uint8_t& count, size_t room)
    {
        (*this)(count);
        if (count > room)
            Fail();
    }
    void Finish() { m_reader.GetBytes(nullptr, static_cast<int32_t>(m_taken)); }

private:
    // The field gets the next sizeof(Bits) bytes as its bits.
    template <class Bits, class V>
    void Read(V& field)
    {
        static_assert(sizeof(Bits) == sizeof(V));
        if (!m_ok)
            return;
        Bits bits = 0;
        if (m_length - m_taken < sizeof(Bits)) {
            m_taken = m_length;
            Fail();
        } else {
            for (size_t i = 0; i < sizeof(Bits); ++i) {
                const size_t at = m_littleEndian ? sizeof(Bits) - 1 - i : i;
                bits = static_cast<Bits>(bits << 8 | m_bytes[m_taken + at]);
            }
            m_taken += sizeof(Bits);
        }
        field = std::bit_cast<V>(bits);
    }

    CByteReader& m_reader;
    const uint8_t* m_bytes;
    size_t m_length;
    bool m_littleEndian;
    size_t m_taken = 0;
};

class PayloadWriter : public PayloadIo {
public:
    static constexpr bool kDecoding = false;

    explicit PayloadWriter(CByteWriter& writer) : m_writer(writer) {}

    void operator()(uint8_t v) { Put([&] { m_writer.PutU8(v); }); }
    void operator()(int8_t v) { Put([&] { m_writer.PutU8(static_cast<uint8_t>(v)); }); }
    void operator()(char v) { Put([&] { m_writer.PutU8(static_cast<uint8_t>(v)); }); }
    void operator()(uint16_t v) { Put([&] { m_writer.PutU16(v); }); }
    void operator()(int16_t v) { Put([&] { m_writer.PutValue16(v); }); }
    void operator()(uint32_t v) { Put([&] { m_writer.PutU32(v); }); }
    void operator()(float v) { Put([&] { m_writer.PutFloat(v); }); }
    void operator()(double v) { Put([&] { m_writer.PutDouble(v); }); }
    template <class T, size_t N>
    void operator()(const T (&values)[N])
    {
        Each(N, [&](size_t i) { (*this)(values[i]); });
    }
    void Count(uint8_t count, size_t room)
    {
        if (count > room)
            Fail();
        (*this)(count);
    }

private:
    template <class Store>
    void Put(Store store)
    {
        if (!m_ok)
            return;
        store();
        m_ok = !m_writer.Failed();
    }

    CByteWriter& m_writer;
};

// Runs a walk `walk(io)` in one direction; true when every field went through.
template <class Walk>
bool DecodeWith(CByteReader& reader, Walk walk)
{
    PayloadReader io(reader);
    walk(io);
    io.Finish();
    return io.Ok();
}

template <class Walk>
bool EncodeWith(CByteWriter& writer, Walk walk)
{
    PayloadWriter io(writer);
    walk(io);
    return io.Ok();
}

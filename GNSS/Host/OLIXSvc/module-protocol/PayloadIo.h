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

class PayloadReader : public PayloadIo {
public:
    static constexpr bool kDecoding = true;

    explicit PayloadReader(CByteReader& reader) : m_reader(reader) {}

    void operator()(uint8_t& v) { Take(m_reader.GetU8(v)); }
    void operator()(int8_t& v) { v = static_cast<int8_t>(Unsigned<uint8_t>(&CByteReader::GetU8)); }
    void operator()(uint16_t& v) { Take(m_reader.GetU16(v)); }
    void operator()(int16_t& v) { v = static_cast<int16_t>(Unsigned<uint16_t>(&CByteReader::GetU16)); }
    void operator()(uint32_t& v) { Take(m_reader.GetU32(v)); }
    void operator()(float& v) { Take(m_reader.GetValue32(v)); }
    void operator()(double& v) { Take(m_reader.GetDouble(v)); }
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

private:
    void Take(ReadResult result) { m_ok = m_ok && result.ok; }
    template <class U>
    U Unsigned(ReadResult (CByteReader::*get)(U&))
    {
        U value = 0;
        if (m_ok)
            Take((m_reader.*get)(value));
        return value;
    }

    CByteReader& m_reader;
};

class PayloadWriter : public PayloadIo {
public:
    static constexpr bool kDecoding = false;

    explicit PayloadWriter(CByteWriter& writer) : m_writer(writer) {}

    void operator()(uint8_t v) { Put([&] { m_writer.PutU8(v); }); }
    void operator()(int8_t v) { Put([&] { m_writer.PutU8(static_cast<uint8_t>(v)); }); }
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
    return io.Ok();
}

template <class Walk>
bool EncodeWith(CByteWriter& writer, Walk walk)
{
    PayloadWriter io(writer);
    walk(io);
    return io.Ok();
}

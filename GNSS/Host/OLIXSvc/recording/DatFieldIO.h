#pragma once
// One description of a record body serves three walks: writing it, reading it and counting its
// bytes. A body is written as `template <class IO> constexpr bool Walk(IO& io, Fields& f)` that
// hands its fields to `io` in body order; each walk stops at the first field that fails.
//
// Counts from a file are never trusted: a repeated group whose count exceeds its array fails the
// walk before anything is stored past the array, in writing as in reading.
#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/wire/ByteWriter.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

template <class T>
concept DatScalar = std::is_arithmetic_v<T>;

// Arrays and repeated groups, element by element through the walk's own scalar step.
template <class Walk>
class CDatFieldWalk {
public:
    template <class T, size_t N>
    constexpr bool operator()(T (&values)[N]) { return Counted(values, N); }
    template <class T, size_t N>
    constexpr bool Counted(T (&values)[N], size_t count)
    {
        if (count > N)
            return false;
        for (size_t i = 0; i < count; ++i) {
            if (!Self()(values[i]))
                return false;
        }
        return true;
    }
    template <class Entry, size_t N, class EntryWalk>
    constexpr bool Entries(Entry (&entries)[N], size_t count, EntryWalk walk)
    {
        if (count > N)
            return false;
        for (size_t i = 0; i < count; ++i) {
            if (!walk(Self(), entries[i]))
                return false;
        }
        return true;
    }

private:
    constexpr Walk& Self() { return static_cast<Walk&>(*this); }
};

// Appends each field little-endian; fails where a count exceeds its array, and from the first field
// that no longer fits the output on. (A scalar step that could never fail let GCC 12 at -O3 compile
// the array loops of the body writers without their end.)
class CDatFieldWriter : public CDatFieldWalk<CDatFieldWriter> {
public:
    static constexpr bool kReading = false;
    explicit CDatFieldWriter(CByteWriter& out) : m_out(out) {}

    using CDatFieldWalk::operator();
    template <DatScalar T>
    bool operator()(T& value)
    {
        if (m_out.Failed())
            return false;
        if constexpr (sizeof(T) == 1)
            m_out.PutU8(static_cast<uint8_t>(value));
        else if constexpr (std::is_same_v<T, float>)
            m_out.PutFloat(value);
        else if constexpr (std::is_same_v<T, double>)
            m_out.PutDouble(value);
        else if constexpr (sizeof(T) == 2)
            m_out.PutU16(static_cast<uint16_t>(value));
        else
            m_out.PutU32(static_cast<uint32_t>(value));
        return true;
    }
    // Text written up to, and without, its terminating zero.
    template <size_t N>
    bool Text(char (&text)[N])
    {
        for (size_t i = 0; i < N && text[i] != 0; ++i)
            m_out.PutU8(static_cast<uint8_t>(text[i]));
        return true;
    }

private:
    CByteWriter& m_out;
};

// Reads each field little-endian; fails at the first field whose bytes are missing.
class CDatFieldReader : public CDatFieldWalk<CDatFieldReader> {
public:
    static constexpr bool kReading = true;
    explicit CDatFieldReader(CByteReader& in) : m_in(in) {}

    using CDatFieldWalk::operator();
    template <DatScalar T>
    bool operator()(T& value)
    {
        if (m_in.Remaining() < static_cast<int32_t>(sizeof(T)))
            return false;
        if constexpr (sizeof(T) == 1) {
            uint8_t raw;
            m_in.GetU8(raw);
            value = static_cast<T>(raw);
        } else if constexpr (sizeof(T) == 2) {
            uint16_t raw;
            m_in.GetU16(raw);
            value = static_cast<T>(raw);
        } else if constexpr (std::is_same_v<T, double>) {
            m_in.GetDouble(value);
        } else {
            uint32_t raw;
            m_in.GetU32(raw);
            value = std::bit_cast<T>(raw);
        }
        return true;
    }
    // Text is every byte left in the record; it must leave room for its terminating zero.
    template <size_t N>
    bool Text(char (&text)[N])
    {
        int32_t count = m_in.Remaining();
        if (count > static_cast<int32_t>(N) - 1)
            return false;
        for (int32_t i = 0; i < count; ++i)
            (*this)(text[i]);
        text[count] = 0;
        return true;
    }
    int32_t Remaining() const { return m_in.Remaining(); }

private:
    CByteReader& m_in;
};

// Counts the bytes a write would append, at compile time, so that body sizes are checked there.
class CDatFieldCounter : public CDatFieldWalk<CDatFieldCounter> {
public:
    static constexpr bool kReading = false;

    using CDatFieldWalk::operator();
    template <DatScalar T>
    constexpr bool operator()(T&)
    {
        m_bytes += sizeof(T);
        return true;
    }
    template <size_t N>
    constexpr bool Text(char (&text)[N])
    {
        for (size_t i = 0; i < N && text[i] != 0; ++i)
            ++m_bytes;
        return true;
    }
    constexpr uint32_t Bytes() const { return m_bytes; }

private:
    uint32_t m_bytes = 0;
};

// The body size of `fields` under `walk`, usable in a static_assert.
template <class Fields, class Walk>
constexpr uint32_t DatBodySize(Fields fields, Walk walk)
{
    CDatFieldCounter counter;
    walk(counter, fields);
    return counter.Bytes();
}

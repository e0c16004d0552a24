#pragma once
// The input buffer of every decoder: a private copy of at most 6144 source bytes read in a chosen
// byte order. Every read reports whether its bytes were there; a failed read outputs 0.
#include <cstddef>
#include <cstdint>

struct ReadResult {
    bool ok;
    uint32_t value;
};

class CByteReader {
public:
    static constexpr int32_t kCapacity = 6144;
    static constexpr int32_t kAllRemaining = -1;

    explicit CByteReader(bool littleEndian);
    CByteReader(const void* source, size_t count, bool littleEndian);

    // Copies at most 6144 bytes of the source (a longer one is cut) and rewinds.
    void Assign(const void* source, size_t count);

    ReadResult GetU8(uint8_t& out);
    ReadResult GetU16(uint16_t& out);
    ReadResult GetU32(uint32_t& out);
    ReadResult GetValue32(float& out);
    ReadResult GetDouble(double& out);
    // Reads `count` bytes (kAllRemaining: everything left) into `destination`, or skips them when it
    // is null. A read past the end stores the bytes that were there and one 0 after them.
    ReadResult GetBytes(void* destination, int32_t count);

    int32_t Length() const { return m_length; }
    int32_t Position() const { return m_position; }
    int32_t Remaining() const { return m_length - m_position; }
    // The Remaining() bytes not read yet, for a decoder that walks them itself and then moves past
    // the ones it took with GetBytes(nullptr, count).
    const uint8_t* Unread() const { return m_data + m_position; }
    bool IsLittleEndian() const { return m_littleEndian; }

private:
    // Reads `count` (at most 8) bytes and assembles them in the reader's order.
    ReadResult GetOrdered(int count, uint64_t& value);
    template <class T>
    ReadResult GetFixed(T& out);

    uint8_t m_data[kCapacity];
    int32_t m_length = 0;
    int32_t m_position = 0;
    bool m_littleEndian;
};

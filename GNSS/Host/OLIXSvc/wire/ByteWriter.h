#pragma once
// The output buffer of every encoder: appends values in a chosen byte order, doubles the frame's
// escape byte wherever it occurs and keeps a running sum of the stored bytes for the checksums.
// The buffer never grows: a write that would pass its end stores nothing and marks the writer
// failed until the next frame begins, so an encoder never reports a cut frame as encoded.
#include <cstddef>
#include <cstdint>

class CByteWriter {
public:
    static constexpr uint32_t kCapacity = 6144;
    static constexpr int32_t kNoEscape = -1;

    CByteWriter(bool littleEndian, int32_t escapeByte);

    // Empties the buffer (contents zeroed) and clears the sum and the failure mark.
    void Clear();

    uint8_t PutByte(uint8_t value);
    uint8_t PutU8(uint8_t value) { return PutByte(value); }
    // A null source stores `count` zero bytes that add nothing to the sum. Returns the sum of the
    // source bytes, each counted once.
    uint32_t PutBytes(const void* source, uint32_t count);
    uint32_t PutU16(uint16_t value);
    uint32_t PutValue16(int16_t value) { return PutU16(static_cast<uint16_t>(value)); }
    uint32_t PutU32(uint32_t value);
    uint32_t PutFloat(float value);
    uint32_t PutDouble(double value);

    // ZEMP frames, classic or newer framing (see ZEMPFraming.cpp). BeginPacket returns the
    // running sum modulo 65536; EndPacket returns false when the frame cannot be sent whole.
    uint32_t BeginPacket(bool newerFraming, uint32_t id);
    void AddPacketChecksum();
    [[nodiscard]] bool EndPacket();

    // Module frames (see ModuleFrameWriter.cpp). EndOLIXPacket returns false when the frame does
    // not fit the buffer or its payload is longer than a module frame reader accepts.
    void BeginOLIXPacket(uint8_t id, uint8_t subId);
    [[nodiscard]] bool EndOLIXPacket();

    const uint8_t* Data() const { return m_data; }
    uint32_t Length() const { return m_writeIndex; }
    uint32_t Sum() const { return m_sum; }
    bool Failed() const { return m_failed; }
    bool IsLittleEndian() const { return m_littleEndian; }
    int32_t EscapeByte() const { return m_escape; }
    void SetEscapeByte(int32_t escapeByte) { m_escape = escapeByte; }
    uint8_t FrameByte(int index) const { return m_frameBytes[index]; }

private:
    // Stores one byte as it stands: no doubling, no sum. Refuses past the end of the buffer.
    void Store(uint8_t value);
    void StoreAt(uint32_t index, uint8_t value);
    void PutOrdered(const uint8_t* bytesLsbFirst, uint32_t count, uint32_t& result);
    void StartFrame();

    uint8_t m_data[kCapacity];
    uint32_t m_writeIndex = 0;
    bool m_littleEndian;
    int32_t m_escape;
    uint32_t m_sum = 0;
    uint8_t m_frameBytes[2] = {0, 0};
    bool m_failed = false;
};

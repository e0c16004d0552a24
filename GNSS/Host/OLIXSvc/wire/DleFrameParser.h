#pragma once
// The byte loop shared by the module frame parser and the ZEMP frame parser: frames open with a
// DLE and a byte other than DLE or ETX, a doubled DLE inside stands for one data byte, DLE ETX
// ends the frame. One state step per byte and no look-ahead, so a frame split across any number
// of chunks parses the same as a whole one. The framing's own checks run at the frame end.
#include "Host/OLIXSvc/wire/FrameResult.h"
#include "Host/OLIXSvc/wire/PacketParser.h"

class DleFrameParser : public PacketParser {
public:
    const OLIXRawPacket* ParseData(const uint8_t* bytes, uint32_t count, uint32_t* consumed) final;
    void Reset() override;

    FrameResult LastResult() const { return m_result; }

protected:
    static constexpr uint32_t kBufferSize = 8192;

    // `byteLimit`: wire bytes of one frame at which it is abandoned. `storeOpeningByte`: whether
    // the byte that opens a frame is its first buffered and counted byte.
    DleFrameParser(uint8_t dle, uint8_t etx, uint32_t byteLimit, bool storeOpeningByte);

    // Checks the frame that DLE ETX just closed; fills m_output when it is good.
    virtual FrameResult EndFrame() = 0;
    // A frame reached the byte limit and was abandoned.
    virtual void OnOverflow() = 0;

    uint32_t m_firstByte = 0;
    uint32_t m_length = 0;           // bytes in the buffer, a doubled DLE stored once
    uint8_t m_buffer[kBufferSize];
    OLIXRawPacket m_output;
    uint32_t m_sum = 0;              // of the frame's bytes as received, a doubled DLE twice
    uint32_t m_wireCount = 0;        // the frame's bytes as received, a doubled DLE twice
    uint32_t m_dleCount = 0;         // DLE bytes seen inside the frame, the closing one included

private:
    enum State : uint32_t { eIdle = 0, eDleInFrame = 1, eDleOutside = 2, eInFrame = 3 };

    // Back to idle between frames; the stale buffer bytes are never read again.
    void Restart();
    void AddByte(uint8_t byte);
    void CountWireByte(uint8_t byte);

    State m_state = eIdle;
    FrameResult m_result = eFrameNone;
    const uint8_t m_dle;
    const uint8_t m_etx;
    const uint32_t m_byteLimit;
    const bool m_storeOpeningByte;
};

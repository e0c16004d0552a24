#pragma once
// A short text from a client port: a break-mode command line or a break event (empty text), or an
// ASCII line. The text keeps at most `Limit` bytes of the line and is always zero-terminated.
#include "Host/OLIXSvc/wire/Packet.h"
#include "Host/OLIXSvc/wire/TextFormat.h"

#include <algorithm>
#include <cstring>

template <uint32_t Limit, PacketKind Kind>
class CTextPacket : public CPacket {
public:
    bool Parse(const OLIXRawPacket& raw) override
    {
        m_textLength = std::min(raw.length, Limit);
        std::memcpy(m_text, raw.data, m_textLength);
        m_text[m_textLength] = '\0';
        return true;
    }
    int Describe(char* buffer, size_t capacity) const override { return FormatText(buffer, capacity, "%s", m_name); }

    const char* GetText() const { return m_text; }
    uint32_t GetTextLength() const { return m_textLength; }

protected:
    explicit CTextPacket(const char* name)
        : CPacket(kNoPacketId, kNoPacketId, eCategoryRequest, Kind, kRootPayloadLength)
        , m_name(name)
    {
    }

private:
    char m_text[Limit + 1] = {};
    uint32_t m_textLength = 0;
    const char* m_name;
};

class CBreakPacket final : public CTextPacket<128, eKindBreak> {
public:
    CBreakPacket() : CTextPacket("CBreakPacket") {}
};

class CAsciiPacket final : public CTextPacket<64, eKindAscii> {
public:
    CAsciiPacket() : CTextPacket("CAsciiPacket") {}
};

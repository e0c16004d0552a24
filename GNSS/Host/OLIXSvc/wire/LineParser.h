#pragma once
// Cuts a byte stream into LF-terminated lines of at most `limit` bytes. A line is delivered with
// its LF (carriage returns are kept) and one 0 byte after it; a line that reaches the limit
// without an LF is dropped silently and the next byte starts a new line.
#include "Host/OLIXSvc/wire/PacketParser.h"

class LineParser : public PacketParser {
public:
    const OLIXRawPacket* ParseData(const uint8_t* bytes, uint32_t count, uint32_t* consumed) final;
    void Reset() final;

protected:
    static constexpr uint32_t kMaxLimit = 128;
    explicit LineParser(uint32_t limit);

private:
    bool m_inLine = false;
    uint32_t m_fill = 0;
    uint8_t m_line[kMaxLimit];
    bool m_lineComplete = false;
    OLIXRawPacket m_output;
    const uint32_t m_limit;
};

// Break-mode command lines, up to 128 bytes.
class BreakCommandParser final : public LineParser {
public:
    BreakCommandParser() : LineParser(128) {}
};

// ASCII lines, up to 64 bytes.
class AsciiLineParser final : public LineParser {
public:
    AsciiLineParser() : LineParser(64) {}
};

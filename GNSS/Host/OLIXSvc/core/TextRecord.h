#pragma once
// One line of a text log file. Text files are written, never read back as records.
#include "Host/OLIXSvc/core/LogRecord.h"

class CTextRecord : public CLogRecord {
public:
    static constexpr uint32_t kCapacity = 256; // characters, the terminator included

    CTextRecord() : CLogRecord(eRecordText) {}

    uint32_t GetHeaderSize() const override { return 0; }
    uint32_t GetBodySize() const override { return 0; }
    bool ParseHeader(const uint8_t*, uint32_t) override { return false; }
    bool ParseBody(const uint8_t*, uint32_t) override { return false; }
    // The text up to its terminator; lines carry their own CR LF.
    bool Serialize(uint8_t* buffer, uint32_t room, uint32_t& count) override;

    // Keeps at most 255 characters.
    void SetText(const char* text);
    const char* Text() const { return m_text; }
    void Clear() { m_text[0] = '\0'; }

private:
    char m_text[kCapacity] = {};
};

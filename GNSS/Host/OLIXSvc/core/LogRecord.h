#pragma once
// Base of every pooled file record. A record is free while its count is 0 or below; a pool hands
// it out by raising the count from free to 1 in one step, and the holder that is done lowers it,
// never below 0.
#include <atomic>
#include <cstdint>

enum LogRecordKind : uint32_t {
    eRecordModuleFrame = 1,
    eRecordDat = 2,
    eRecordText = 3,
    eRecordBinary = 4,
};

class CLogRecord {
public:
    explicit CLogRecord(uint32_t kind) : m_kind(kind) {}
    virtual ~CLogRecord() = default;
    CLogRecord(const CLogRecord&) = delete;
    CLogRecord& operator=(const CLogRecord&) = delete;

    // Bytes to read for the header, and for the body once the header is parsed.
    virtual uint32_t GetHeaderSize() const = 0;
    virtual uint32_t GetBodySize() const = 0;
    virtual bool ParseHeader(const uint8_t* bytes, uint32_t count) = 0;
    // Whole-record decoding, for the records that need it.
    virtual bool Decode() { return false; }
    virtual bool Serialize(uint8_t* buffer, uint32_t room, uint32_t& count) = 0;
    virtual bool ParseBody(const uint8_t* bytes, uint32_t count) = 0;

    uint32_t Kind() const { return m_kind; }
    // The record's kind as a log line names it.
    const char* KindName() const;

    bool TryTake();
    void Release();
    // Back to free whatever the count (pool resets).
    void ResetCount() { m_count.store(0); }
    int32_t Count() const { return m_count.load(); }

private:
    std::atomic<int32_t> m_count{0};
    uint32_t m_kind;
};

#pragma once
// Fixed pools of file records: a writer takes the first free record, fills it and hands it to the
// file writer, which gives it back once written. Nothing is allocated while data flows.
#include "Host/OLIXSvc/core/LogRecord.h"

#include <atomic>
#include <cstddef>

// What a log-file object knows of the pool its records come from.
class CLogRecordPool {
public:
    virtual CLogRecord* TakeRecord() = 0;

protected:
    ~CLogRecordPool() = default;
};

// How a pool tells that it ran out: once per shortage, every time, or not at all.
enum class ShortageReport { eOnce, eEvery, eSilent };

class CRecordPoolBase : public CLogRecordPool {
protected:
    CRecordPoolBase(ShortageReport report, const char* message) : m_report(report), m_message(message) {}
    ~CRecordPoolBase() = default;

    void NoteTaken() { m_reported.store(false, std::memory_order_relaxed); }
    // The shortage is marked before it is logged: the log line itself needs a text record, and when
    // this is the pool it would take from, the nested call must find the shortage already reported.
    void NoteShortage();

private:
    ShortageReport m_report;
    const char* m_message;
    std::atomic<bool> m_reported{false};
};

// `Record` offers Clear(), which makes a taken record empty again.
template <class Record, size_t N>
class CRecordPool final : public CRecordPoolBase {
public:
    CRecordPool(ShortageReport report, const char* message) : CRecordPoolBase(report, message) {}

    Record* Take()
    {
        for (Record& record : m_records) {
            if (record.TryTake()) {
                record.Clear();
                NoteTaken();
                return &record;
            }
        }
        NoteShortage();
        return nullptr;
    }
    CLogRecord* TakeRecord() override { return Take(); }

    // Every record free and empty, whatever its count.
    void Reset()
    {
        for (Record& record : m_records) {
            record.ResetCount();
            record.Clear();
        }
    }
    size_t FreeCount() const
    {
        size_t free = 0;
        for (const Record& record : m_records)
            free += record.Count() <= 0;
        return free;
    }
    static constexpr size_t Size() { return N; }

private:
    Record m_records[N];
};

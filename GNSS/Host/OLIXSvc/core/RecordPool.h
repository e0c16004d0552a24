#pragma once
// Fixed pools of file records: a writer takes the first free record, fills it and hands it to the
// file writer, which gives it back once written. Nothing is allocated while data flows.
#include "Host/OLIXSvc/core/LogRecord.h"
#include "Host/OLIXSvc/core/RefusalBurst.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// What a log-file object knows of the pool its records come from.
class CLogRecordPool {
public:
    virtual CLogRecord* TakeRecord() = 0;

protected:
    ~CLogRecordPool() = default;
};

// How a pool tells that it ran out: once a burst of shortages (the first at once, the count of all
// when the burst has ended: no shortage for the interval "RequestBurstQuiet"), every time, or not at
// all. A flood that keeps a pool short for minutes so costs two lines.
enum class ShortageReport { eBurst, eEvery, eSilent };

class CRecordPoolBase : public CLogRecordPool {
protected:
    CRecordPoolBase(ShortageReport report, const char* message) : m_report(report), m_message(message) {}
    ~CRecordPoolBase() = default;

    // A take that found a record; it tells the count of a burst that has ended.
    void NoteTaken()
    {
        if (m_burstOpen.load(std::memory_order_relaxed))
            ReportEndedBurst();
    }
    // The shortage is counted before anything is logged: the log line itself needs a text record,
    // and when this is the pool it would take from, the nested call must find its burst open.
    void NoteShortage();

private:
    void ReportEndedBurst();
    void ReportCount(uint32_t shortages);

    ShortageReport m_report;
    const char* m_message;
    std::mutex m_burstLock; // takes come from every thread
    CRefusalBurst m_burst;
    std::atomic<bool> m_burstOpen{false}; // lets the takes of a pool that is not short pass unlocked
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

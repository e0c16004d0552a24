/*
 * Holds one record file's names and mode and feeds its records to the file writer. Open,
 * OpenAppend and OpenReplacing all go through Register, which builds a name when none is given and
 * takes a slot from the writer. The write methods take a record from the pool, fill it, queue it
 * on that slot, then check rotation, which closes the file and reopens it under a new time-based
 * name. Close swaps the slot for -1 before it queues the close, so producers on other threads stop
 * queuing to it.
 */
#include "Host/OLIXSvc/core/LogFile.h"

#include "Host/OLIXSvc/core/BinaryRecord.h"
#include "Host/OLIXSvc/core/FileLogger.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/GPSWeekTime.h"
#include "Host/OLIXSvc/core/TextRecord.h"
#include "Host/OLIXSvc/core/TimeBase.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void CopyBounded(char* to, size_t capacity, const char* from)
{
    // snprintf cuts a longer text to capacity - 1 characters and always terminates it, so a prefix
    // keeps at most 14 characters and an extension 4.
    std::snprintf(to, capacity, "%s", from);
}

// Whole seconds of a time of week; a time outside the week, or none (NaN), names second 0.
int WholeSecondsOfWeek(double timeOfWeek)
{
    return timeOfWeek >= 0.0 && timeOfWeek < kSecondsPerWeek ? static_cast<int>(timeOfWeek) : 0;
}

} // namespace

CLogFile::CLogFile(CFileLogger& writer, uint32_t kind, const char* mode, const char* prefix, const char* extension,
                   CLogRecordPool& pool, uint32_t writerFlags)
    : m_writer(writer), m_kind(kind), m_writerFlags(writerFlags), m_pool(pool)
{
    CopyBounded(m_mode, sizeof m_mode, mode);
    CopyBounded(m_prefix, sizeof m_prefix, prefix);
    CopyBounded(m_extension, sizeof m_extension, extension);
}

bool CLogFile::Open(const char* folder, const char* name)
{
    return Register(folder, name, m_mode, m_writerFlags);
}

bool CLogFile::OpenAppend(const char* folder, const char* name)
{
    char mode[kModeCapacity];
    CopyBounded(mode, sizeof mode, m_mode);
    // Only the last 'w' changes, so "wb" becomes "ab"; a mode without 'w' is used unchanged.
    if (char* w = std::strrchr(mode, 'w'))
        *w = 'a';
    return Register(folder, name, mode, m_writerFlags);
}

bool CLogFile::OpenReplacing(const char* folder, const char* name)
{
    return Register(folder, name, m_mode, m_writerFlags | kFileFlagReplaceWhole);
}

bool CLogFile::Register(const char* folder, const char* name, const char* mode, uint32_t writerFlags)
{
    if (Slot() != -1)
        return true;
    m_open = true;
    m_headerWritten = false;
    if (folder && folder != m_folder) // rotation reopens in the object's own folder
        CopyBounded(m_folder, sizeof m_folder, folder);
    if (name)
        CopyBounded(m_fileName, sizeof m_fileName, name);
    else
        MakeFileName(m_prefix, m_extension);
    // The outcome flag is moved into the writer, so it belongs to this open only.
    int32_t slot = m_writer.RegisterFile(m_folder, m_fileName, mode, writerFlags, m_sizeLimit, std::move(m_outcome));
    m_slot = slot;
    // CheckRotation measures the file's age from this opening time.
    m_openingTime = static_cast<uint32_t>(CTimeBase::GetInstance()->GetElapsedSeconds());
    // m_open stays set when the writer returns -1; since Slot is then -1, a later Open tries
    // again.
    return slot != -1;
}

void CLogFile::Close()
{
    // Exchanging hands the slot to one caller only, so its close is queued once.
    int32_t slot = m_slot.exchange(-1);
    if (m_open && slot != -1)
        m_writer.QueueClose(slot);
    m_open = false;
    m_headerWritten = false;
}

void CLogFile::MakeFileName(const char* prefix, const char* extension)
{
    CTimeBase* time = CTimeBase::GetInstance();
    // For example, prefix "LOG", week 2300, time of week 123456.7 and ".txt" give
    // "LOG_2300_123456.txt".
    std::snprintf(m_fileName, sizeof m_fileName, "%s_%d_%d%s", prefix, static_cast<int>(time->GetWeek() & 0xFFFF),
                  WholeSecondsOfWeek(time->GetReportedTimeOfWeek()), extension);
}

void CLogFile::CheckRotation()
{
    if (m_rotationInterval == kNoRotation)
        return;
    uint32_t now = static_cast<uint32_t>(CTimeBase::GetInstance()->GetElapsedSeconds());
    // Unsigned subtraction stays right when the elapsed count wraps; with an interval of 3600 and
    // an opening at 100, a write at 3701 rotates.
    if (now - m_openingTime > m_rotationInterval) {
        Close();
        // The reopen uses the stored mode and flags, not those of an earlier OpenAppend or
        // OpenReplacing.
        Open(m_folder, nullptr);
    }
}

bool CLogFile::Queue(CLogRecord* record)
{
    int32_t slot = m_slot.load();
    if (slot == -1) {
        // Without a slot the record goes back to its pool, so the pool does not lose it.
        record->Release();
        return false;
    }
    return m_writer.WriteRecord(record, slot);
}

bool CLogFile::WriteText(const char* text)
{
    CLogRecord* record = m_pool.TakeRecord();
    if (!record)
        return false;
    if (record->Kind() != eRecordText) {
        record->Release();
        return false;
    }
    static_cast<CTextRecord*>(record)->SetText(text);
    bool queued = Queue(record);
    // Rotation is checked after queuing, so this record still goes to the file that was open
    // before it.
    CheckRotation();
    return queued;
}

bool CLogFile::WriteBinary(const void* bytes, uint32_t count)
{
    // The size is checked before a record is taken, so a refused block holds no record.
    if (count > CBinaryRecord::kMaxData)
        return false;
    CLogRecord* record = m_pool.TakeRecord();
    if (!record)
        return false;
    if (record->Kind() != eRecordBinary) {
        record->Release();
        return false;
    }
    static_cast<CBinaryRecord*>(record)->SetData(bytes, count);
    bool queued = Queue(record);
    CheckRotation();
    return queued;
}

bool CLogFile::WriteRecord(CLogRecord* record)
{
    bool queued = record && Queue(record);
    CheckRotation();
    return queued;
}

bool CLogFile::ReadRecord(CLogRecord& record)
{
    int32_t slot = m_slot.load();
    return slot != -1 && m_writer.ReadRecord(record, slot);
}

uint32_t CLogFile::ReadBinary(void* buffer, uint32_t size)
{
    // The record read into is a fresh one, not from the pool, and any data beyond `size` is
    // dropped.
    auto record = std::make_unique<CBinaryRecord>();
    if (!ReadRecord(*record))
        return 0;
    uint32_t count = std::min<uint32_t>(record->Length(), size);
    std::memcpy(buffer, record->Data(), count);
    return count;
}

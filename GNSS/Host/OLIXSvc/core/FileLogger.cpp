/*
 * Writes log records to registered files from one worker thread. A caller registers a file to get
 * a slot index, then queues write and close commands, which the thread pops in order. For each
 * record the thread serialises it, opens the file on first use, rolls the file when its limit
 * would be passed, and writes it. Each slot's mutex guards its path, file, size and failure flags
 * against ReadRecord and registration. m_closeLock guards the close counters and m_running, and
 * m_closeDone wakes callers waiting for a slot or an outcome.
 */
#include "Host/OLIXSvc/core/FileLogger.h"

#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Platform/Handle.h"
#include "Platform/Intervals.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

// m_running is set before the thread starts, so QueueClose queues its command from the very first
// call.
CFileLogger::CFileLogger()
{
    std::snprintf(m_Name, sizeof m_Name, "%s", "FileLogger");
    m_Priority = 2;
    m_StackSize = 0x10000;
    m_bWaitForGo = 0;
    m_running = true;
    Start();
}

CFileLogger::~CFileLogger()
{
    // The thread goes first: nothing may use a slot or the queue once they are being torn down.
    Quit();
    // Records still queued when the thread has quit are given back unwritten.
    ReleaseQueued();
    for (int32_t i = 0; i < kMaxFiles; ++i) {
        if (m_slots[i].file)
            CloseFile(i);
    }
}

int32_t CFileLogger::RegisterFile(const char* folder, const char* name, const char* mode, uint32_t flags,
                                  uint32_t sizeLimit, FileOutcomeFlag outcome)
{
    char path[kPathCapacity];
    int length = std::snprintf(path, sizeof path, "%s\\%s", folder, name);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path || std::strlen(mode) >= kModeCapacity)
        return -1; // a cut path would name another file
    // Registration keeps trying while queued closes complete, since each one may free a slot,
    // until the ThreadJoin interval runs out.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(plat::IntervalMs("ThreadJoin", 5000));
    int32_t index = -1;
    for (;;) {
        // The close count is read before the claim. A close that finishes between a failed claim
        // and the wait changes the count, so the wait returns at once instead of missing that
        // close.
        uint64_t closesDone = 0;
        {
            std::lock_guard<std::mutex> guard(m_closeLock);
            closesDone = m_closesDone;
        }
        index = ClaimSlot(path, mode, flags, sizeLimit, outcome);
        // Stops once a slot is claimed, or when the wait reports that no slot will be freed in
        // time.
        if (index >= 0 || !WaitForQueuedClose(closesDone, deadline))
            break;
    }
    if (index < 0) {
        CReporter::LogError("RegisterFile() -> exceeded max number of files!");
        return -1;
    }
    (void)CreateFolder(folder, flags);
    return index;
}

// Only one claim runs at a time, under m_registerLock. The outcome is moved into the slot only
// when one is claimed, so after a failed try the caller's flag is still there for the next try.
int32_t CFileLogger::ClaimSlot(const char* path, const char* mode, uint32_t flags, uint32_t sizeLimit,
                               FileOutcomeFlag& outcome)
{
    std::lock_guard<std::mutex> registration(m_registerLock);
    for (int32_t i = 0; i < kMaxFiles; ++i) {
        FileSlot& slot = m_slots[i];
        // A slot busy with disk work is in use; claiming never waits for the disk.
        std::unique_lock<std::mutex> guard(slot.lock, std::try_to_lock);
        if (!guard.owns_lock() || slot.inUse)
            continue;
        std::memcpy(slot.path, path, kPathCapacity);
        std::snprintf(slot.mode, sizeof slot.mode, "%s", mode);
        slot.flags = flags;
        slot.sizeLimit = sizeLimit;
        slot.openFailing = false;
        slot.writeFailing = false;
        slot.lost = false;
        slot.outcome = std::move(outcome);
        slot.inUse = true;
        return i;
    }
    return -1;
}

// True only when a close has completed since closesDone was read. False at the deadline, when no
// close is queued, or once the thread has ended, since then no slot will be freed.
bool CFileLogger::WaitForQueuedClose(uint64_t closesDone, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(m_closeLock);
    return m_closeDone.wait_until(guard, deadline, [&] {
        return m_closesDone != closesDone || m_closesQueued == 0 || !m_running;
    }) && m_closesDone != closesDone;
}

bool CFileLogger::WaitForOutcome(const FileOutcomeFlag& outcome)
{
    // The outcome is set before the close is counted done, and every count wakes the waiters.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(plat::IntervalMs("ThreadJoin", 5000));
    const auto known = [&] { return outcome->load(std::memory_order_acquire) != FileOutcome::eUnderWay; };
    std::unique_lock<std::mutex> guard(m_closeLock);
    m_closeDone.wait_until(guard, deadline, [&] { return known() || !m_running; });
    return known();
}

// The record is handed to the queue; when the queue is full it is released here, so the caller
// gives it up either way.
bool CFileLogger::WriteRecord(CLogRecord* record, int32_t slot)
{
    if (m_RecordQueue.Push(FileCommand{record, slot, eFileWrite}))
        return true;
    // Given back before the line is logged: the line itself needs a record of the same kind.
    const char* kind = record->KindName();
    record->Release();
    CReporter::LogError("CFileLogger::WriteRecord() -> m_RecordQueue full (Record Type: %s)!", kind);
    return false;
}

// reported comes back true only for the first failure of a run, because openFailing stays set
// until an open succeeds. The size starts at the file's current size, so the limit also counts
// what the file already held.
bool CFileLogger::OpenOnDemand(FileSlot& slot, bool& reported)
{
    slot.file = OpenPooledFile(slot.path, slot.mode, slot.flags);
    reported = !slot.openFailing;
    slot.openFailing = !slot.file;
    slot.size = slot.file ? slot.file->GetSize() : 0;
    if (slot.file)
        CReporter::LogNotice("CFileLogger: opened file %s", slot.path);
    else if (reported)
        CReporter::LogNotice("CFileLogger - can't open file %s", slot.path);
    return slot.file != nullptr;
}

void CFileLogger::Write(const FileCommand& command)
{
    bool report = false;
    char path[kPathCapacity] = {};
    if (command.fileIndex >= 0 && command.fileIndex < kMaxFiles) {
        FileSlot& slot = m_slots[command.fileIndex];
        std::lock_guard<std::mutex> guard(slot.lock);
        // A record for a slot no longer registered is dropped quietly.
        if (slot.inUse) {
            bool reportFailure = true; // not for a repeated failure to open
            uint32_t count = 0;
            // A failed open fails this too and leaves writeFailing alone; the open's own
            // reportFailure then decides. The first failed open is reported, and a repeat stays
            // quiet.
            const bool serialized = (slot.file || OpenOnDemand(slot, reportFailure)) &&
                                    command.record->Serialize(m_buffer, kBufferSize, count);
            const bool written =
                serialized && RollWhenFull(slot, count, reportFailure) && slot.file->Write(m_buffer, count, 0);
            if (written)
                slot.size += count;
            if (serialized) { // a run of failed disk writes is reported once
                reportFailure = !slot.writeFailing;
                slot.writeFailing = !written;
            }
            // lost stays set until the slot is claimed again, and it turns the close's outcome
            // into eLost.
            slot.lost = slot.lost || !written;
            report = !written && reportFailure;
            if (report) // named in the line, which is logged once the slot is unlocked
                std::memcpy(path, slot.path, sizeof path);
        }
    }
    if (report)
        CReporter::LogError("Error writing record to disk! %s", path);
    if (command.record)
        command.record->Release();
}

// For example, with a limit of 1000, a size of 900 and a 200-byte record, 1100 > 1000. The file is
// closed, moved to its rolled name and reopened, and the size then comes from the reopened file.
bool CFileLogger::RollWhenFull(FileSlot& slot, uint32_t count, bool& reported)
{
    // An empty file takes even a record larger than the limit, so a roll always makes progress.
    if (slot.sizeLimit == 0 || slot.size == 0 || slot.size + count <= slot.sizeLimit)
        return true;
    (void)slot.file->Close();
    slot.file = nullptr;
    const std::string rolled = RolledFileName(slot.path);
    if (ReplaceFile(slot.path, rolled.c_str(), slot.flags))
        CReporter::LogNotice("CFileLogger: %s reached %u bytes, moved to %s", slot.path, slot.size, rolled.c_str());
    return OpenOnDemand(slot, reported);
}

bool CFileLogger::CloseFile(int32_t index)
{
    // -1 is what RegisterFile returns on failure and what the quit command carries, so closing it
    // does nothing and succeeds.
    if (index == -1)
        return true;
    if (index < 0 || index >= kMaxFiles)
        return false;
    FileSlot& slot = m_slots[index];
    std::lock_guard<std::mutex> guard(slot.lock);
    if (!slot.inUse)
        return true;
    bool closed = true;
    if (slot.file) {
        // The object is closed (and back in the pool) even when the close reported an error.
        closed = slot.file->Close();
        slot.file = nullptr;
        if (closed)
            CReporter::LogInfo("CFileLogger::CloseFile() -> %s", slot.path);
        else
            CReporter::LogError("Error writing record to disk! %s", slot.path);
    }
    if (slot.outcome) {
        const bool lost = slot.lost || !closed;
        slot.outcome->store(lost ? FileOutcome::eLost : FileOutcome::eWritten, std::memory_order_release);
        slot.outcome.reset();
    }
    slot.inUse = false;
    return closed;
}

bool CFileLogger::ReadRecord(CLogRecord& record, int32_t index)
{
    if (index < 0 || index >= kMaxFiles)
        return false;
    // The reader has its own buffer: the writer thread may be serialising into its buffer now.
    uint8_t buffer[kBufferSize];
    FileSlot& slot = m_slots[index];
    std::lock_guard<std::mutex> guard(slot.lock);
    bool reported = false;
    if (!slot.inUse || (!slot.file && !OpenOnDemand(slot, reported)))
        return false;
    // Reads from where the file's last read or write left it: first a header of the size the
    // record asks for, then a body of the size that header gave.
    uint32_t header = record.GetHeaderSize();
    // Only whole parts count: a file cut inside a record yields no record.
    if (header == 0 || header > kBufferSize || slot.file->Read(buffer, header, 0) != static_cast<int32_t>(header) ||
        !record.ParseHeader(buffer, header))
        return false;
    uint32_t body = record.GetBodySize();
    return body > 0 && body <= kBufferSize && slot.file->Read(buffer, body, 0) == static_cast<int32_t>(body) &&
           record.ParseBody(buffer, body);
}

// Polls every millisecond until the queue takes the command or the ThreadJoin interval passes.
bool CFileLogger::PushWaiting(const FileCommand& command)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(plat::IntervalMs("ThreadJoin", 5000));
    while (!m_RecordQueue.Push(command)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void CFileLogger::QueueClose(int32_t slot)
{
    // With the thread gone, nothing would pop the command, so the slot is closed here.
    if (!m_running) {
        CloseFile(slot);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_closeLock);
        // Counted before it is pushed, so a registration that sees a queued close waits for it
        // instead of giving up.
        ++m_closesQueued;
    }
    if (!PushWaiting(FileCommand{nullptr, slot, eFileClose})) {
        // If the command can't be queued in time, the slot is closed here and the close is counted
        // done, so waiting registrations are woken.
        CloseFile(slot);
        QueuedCloseDone();
    }
}

void CFileLogger::QueuedCloseDone()
{
    {
        std::lock_guard<std::mutex> guard(m_closeLock);
        --m_closesQueued;
        ++m_closesDone;
    }
    m_closeDone.notify_all();
}

void CFileLogger::Quit()
{
    if (!m_hThread)
        return;
    // The quit command goes behind everything already queued, so those writes and closes are done
    // first. If it can't be queued, RequestStop is called instead.
    if (m_running && !PushWaiting(FileCommand{nullptr, -1, eFileQuit}))
        RequestStop();
    Stop(false);
}

void CFileLogger::ReleaseQueued()
{
    FileCommand command{};
    while (m_RecordQueue.Pop(command, 0)) {
        if (command.record)
            command.record->Release();
    }
}

void CFileLogger::Run()
{
    // Ended runs on every way out of Run. m_running is cleared under m_closeLock, so a waiter's
    // predicate can't check it between the change and the wake.
    struct Ended {
        CFileLogger& writer;
        ~Ended()
        {
            {
                std::lock_guard<std::mutex> guard(writer.m_closeLock);
                writer.m_running = false;
            }
            writer.m_closeDone.notify_all(); // a registration waiting for a close waits no more
        }
    } ended{*this};
    while (!m_bStop) {
        FileCommand command{};
        if (!m_RecordQueue.Pop(command, plat::INFINITE))
            continue;
        switch (command.command) {
        case eFileWrite:
            Write(command);
            break;
        case eFileClose:
            CloseFile(command.fileIndex);
            QueuedCloseDone();
            break;
        case eFileQuit:
            return;
        default:
            break;
        }
    }
}

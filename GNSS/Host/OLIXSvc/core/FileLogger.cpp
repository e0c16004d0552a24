#include "Host/OLIXSvc/core/FileLogger.h"

#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Platform/Handle.h"
#include "Platform/Intervals.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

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
    RequestStop();
    (void)m_RecordQueue.Push(FileCommand{nullptr, -1, eFileQuit, 0}); // a full queue wakes it anyway
    Stop(false);
    ReleaseQueued();
    for (int32_t i = 0; i < kMaxFiles; ++i) {
        if (m_slots[i].file)
            CloseFile(i);
    }
}

bool CFileLogger::IsLive(const FileSlot& slot, uint32_t generation) const
{
    return slot.inUse && (generation == kAnyGeneration || slot.generation == generation);
}

int32_t CFileLogger::RegisterFile(const char* folder, const char* name, const char* mode, uint32_t flags,
                                  uint32_t& generation)
{
    char path[kPathCapacity];
    int length = std::snprintf(path, sizeof path, "%s\\%s", folder, name);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path || std::strlen(mode) >= kModeCapacity)
        return -1; // a cut path would name another file
    int32_t index = -1;
    {
        std::lock_guard<std::mutex> registration(m_registerLock);
        for (int32_t i = 0; i < kMaxFiles && index < 0; ++i) {
            FileSlot& slot = m_slots[i];
            // A slot busy with disk work is in use; registering never waits for the disk.
            std::unique_lock<std::mutex> guard(slot.lock, std::try_to_lock);
            if (!guard.owns_lock() || slot.inUse)
                continue;
            std::memcpy(slot.path, path, sizeof path);
            std::snprintf(slot.mode, sizeof slot.mode, "%s", mode);
            slot.flags = flags;
            slot.generation = m_nextGeneration++;
            if (m_nextGeneration == kAnyGeneration)
                m_nextGeneration = 1;
            slot.inUse = true;
            generation = slot.generation;
            index = i;
        }
    }
    if (index < 0) {
        CReporter::LogError("RegisterFile() -> exceeded max number of files!");
        return -1;
    }
    (void)CreateFolder(folder, flags);
    return index;
}

bool CFileLogger::WriteRecord(CLogRecord* record, int32_t slot, uint32_t generation)
{
    if (m_RecordQueue.Push(FileCommand{record, slot, eFileWrite, generation}))
        return true;
    // Given back before the line is logged: the line itself needs a record of the same kind.
    const char* kind = record->KindName();
    record->Release();
    CReporter::LogError("CFileLogger::WriteRecord() -> m_RecordQueue full (Record Type: %s)!", kind);
    return false;
}

bool CFileLogger::OpenOnDemand(FileSlot& slot)
{
    slot.file = OpenPooledFile(slot.path, slot.mode, slot.flags);
    if (slot.file)
        CReporter::LogNotice("CFileLogger: opened file %s", slot.path);
    else
        CReporter::LogNotice("CFileLogger - can't open file %s", slot.path);
    return slot.file != nullptr;
}

void CFileLogger::Write(const FileCommand& command)
{
    bool live = false;
    bool openFailed = false;
    bool written = false;
    if (command.fileIndex >= 0 && command.fileIndex < kMaxFiles) {
        FileSlot& slot = m_slots[command.fileIndex];
        std::lock_guard<std::mutex> guard(slot.lock);
        live = IsLive(slot, command.generation);
        if (live && !slot.file)
            openFailed = !OpenOnDemand(slot);
        uint32_t count = 0;
        if (live && slot.file)
            written = command.record->Serialize(m_buffer, kBufferSize, count) && slot.file->Write(m_buffer, count, 0);
    }
    if (openFailed)
        CloseFile(command.fileIndex, command.generation);
    // A record for a registration that has ended is dropped quietly: its file was reported when it
    // failed, and a line for every late record would feed on itself when the file is the log.
    if (live && !written)
        CReporter::LogError("Error writing record to disk!");
    if (command.record)
        command.record->Release();
}

bool CFileLogger::CloseFile(int32_t index, uint32_t generation)
{
    if (index == -1)
        return true;
    if (index < 0 || index >= kMaxFiles)
        return false;
    FileSlot& slot = m_slots[index];
    std::lock_guard<std::mutex> guard(slot.lock);
    if (!IsLive(slot, generation))
        return true;
    bool closed = true;
    if (slot.file) {
        // The object is closed (and back in the pool) even when the close reported an error.
        closed = slot.file->Close();
        slot.file = nullptr;
        if (closed)
            CReporter::LogInfo("CFileLogger::CloseFile() -> %s", slot.path);
        else
            CReporter::LogError("Error writing record to disk!");
    }
    slot.inUse = false;
    return closed;
}

bool CFileLogger::ReadRecord(CLogRecord& record, int32_t index, uint32_t generation)
{
    if (index < 0 || index >= kMaxFiles)
        return false;
    // The reader has its own buffer: the writer thread may be serialising into its buffer now.
    uint8_t buffer[kBufferSize];
    FileSlot& slot = m_slots[index];
    bool openFailed = false;
    bool result = false;
    {
        std::lock_guard<std::mutex> guard(slot.lock);
        if (!IsLive(slot, generation))
            return false;
        if (!slot.file)
            openFailed = !OpenOnDemand(slot);
        uint32_t header = record.GetHeaderSize();
        // Only whole parts count: a file cut inside a record yields no record.
        if (slot.file && header > 0 && header <= kBufferSize &&
            slot.file->Read(buffer, header, 0) == static_cast<int32_t>(header) && record.ParseHeader(buffer, header)) {
            uint32_t body = record.GetBodySize();
            result = body > 0 && body <= kBufferSize &&
                     slot.file->Read(buffer, body, 0) == static_cast<int32_t>(body) && record.ParseBody(buffer, body);
        }
    }
    if (openFailed)
        CloseFile(index, generation);
    return result;
}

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

void CFileLogger::QueueClose(int32_t slot, uint32_t generation)
{
    if (!m_running || !PushWaiting(FileCommand{nullptr, slot, eFileClose, generation}))
        CloseFile(slot, generation);
}

void CFileLogger::QueueQuit()
{
    if (m_running && !PushWaiting(FileCommand{nullptr, -1, eFileQuit, 0}))
        RequestStop();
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
    struct Ended {
        std::atomic<bool>& running;
        ~Ended() { running = false; }
    } ended{m_running};
    while (!m_bStop) {
        FileCommand command{};
        if (!m_RecordQueue.Pop(command, plat::INFINITE))
            continue;
        switch (command.command) {
        case eFileWrite:
            Write(command);
            break;
        case eFileClose:
            CloseFile(command.fileIndex, command.generation);
            break;
        case eFileQuit:
            return;
        default:
            break;
        }
    }
}

#pragma once
// The single writer of the record files of one file manager. Producers in any thread fill a pooled
// record and queue it; the "FileLogger" thread opens each file on demand, serialises the record
// into one fixed buffer, writes it and gives the record back to its pool. Nobody but this thread
// writes the files, and no producer ever waits for the disk.
//
// A slot stays registered until its owner closes it, also when its file cannot be opened (all pooled
// files busy, say): the next write opens it again, and no other file can take the slot while
// records for it are still queued.
#include "Host/OLIXSvc/core/FileObject.h"
#include "Host/OLIXSvc/core/LogRecord.h"
#include "Host/OLIXSvc/core/RecordQueue.h"
#include "Host/OLIXSvc/core/ThreadedClass.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

// What the file writer tells of a file once it has carried out its close, and so every write queued
// for it before: whether all of them reached the file and the close succeeded (for a file written
// whole under a temporary name: whether it replaced the old one).
enum class FileOutcome : uint8_t { eUnderWay, eWritten, eLost };
using FileOutcomeFlag = std::shared_ptr<std::atomic<FileOutcome>>;

enum FileCommandCode : uint32_t {
    eFileWrite = 1,
    eFileClose = 2,
    eFileQuit = 3,
};

struct FileCommand {
    CLogRecord* record;
    int32_t fileIndex;
    uint32_t command;
};

class CFileLogger : public CThreadedClass {
public:
    static constexpr int32_t kMaxFiles = 32;
    static constexpr uint32_t kBufferSize = 5120;
    static constexpr size_t kPathCapacity = 260; // characters, the terminator included
    static constexpr size_t kModeCapacity = 10;

    // Starts the "FileLogger" thread.
    CFileLogger();
    ~CFileLogger() override;

    // Claims the first free slot for folder\name (nothing is opened yet) and creates the folder.
    // When all 32 are in use but closes are queued, waits for them (the same bound as a full queue):
    // a burst of short-lived files, each closed as soon as written, must not be refused. -1 when no
    // slot frees in time or the path does not fit. With a size limit (bytes, 0 for none), a record
    // that would take the file past it first moves the file to its rolled name (RolledFileName,
    // replacing the one before) and starts it afresh: the file never holds much more than the limit.
    // `outcome` (may be null) is set when the slot's file is closed.
    int32_t RegisterFile(const char* folder, const char* name, const char* mode, uint32_t flags, uint32_t sizeLimit = 0,
                         FileOutcomeFlag outcome = nullptr);
    // Queues a filled record for the slot. When the queue is full the record goes back to its pool
    // at once and false is returned.
    bool WriteRecord(CLogRecord* record, int32_t slot);
    // Reads the slot's next record into `record`, in the caller's thread; true only when a whole
    // header and body were read and accepted.
    bool ReadRecord(CLogRecord& record, int32_t slot);
    // Closes the slot's file (when open) and frees the slot; -1 is accepted and returns true.
    bool CloseFile(int32_t slot);
    // Queues the close of the slot behind its records. A full queue is waited on (the thread drains
    // it); should it not drain in time, or the thread have ended, the close is done here.
    void QueueClose(int32_t slot);
    // Waits until the file whose outcome this is has been closed, at most a thread join's time; false
    // when it is still under way then.
    bool WaitForOutcome(const FileOutcomeFlag& outcome);
    // When the thread exists: lets it carry out what is queued, then ends it (a stop request
    // instead when the queue does not drain in time).
    void Quit();

protected:
    void Run() override;

private:
    struct FileSlot {
        CFileObject* file = nullptr;
        bool inUse = false;
        char path[kPathCapacity] = {};
        char mode[kModeCapacity] = {};
        std::mutex lock;
        uint32_t flags = 0;
        uint32_t sizeLimit = 0; // bytes; 0: none
        uint32_t size = 0;      // of the open file, as far as this writer knows
        FileOutcomeFlag outcome; // set and dropped when the slot is freed
        bool lost = false;       // a record for the file, or its close, failed since it was registered
        // Set while the file cannot be opened: the failure is reported once until an open succeeds,
        // for when the file is the log its own report would otherwise feed on itself.
        bool openFailing = false;
        // Set while disk writes fail (a full disk): the failure is reported once, until a write
        // succeeds. Each failed write costs only its own record; the file stays whole. A record
        // that does not serialise is reported every time.
        bool writeFailing = false;
    };

    // Under the slot's lock. False when the open failed; `reported` tells whether this failure
    // was the first of its run.
    bool OpenOnDemand(FileSlot& slot, bool& reported);
    // Under the slot's lock, before `count` bytes go to its open file: rolls a file they would take
    // past its limit. False when the fresh file cannot be opened.
    bool RollWhenFull(FileSlot& slot, uint32_t count, bool& reported);
    void Write(const FileCommand& command);
    bool PushWaiting(const FileCommand& command);
    void ReleaseQueued();
    void QueuedCloseDone();
    int32_t ClaimSlot(const char* path, const char* mode, uint32_t flags, uint32_t sizeLimit, FileOutcomeFlag& outcome);
    // Waits until a queued close has been carried out since `closesDone` was read; false when none is
    // queued any more, the thread has ended, or the deadline passed.
    bool WaitForQueuedClose(uint64_t closesDone, std::chrono::steady_clock::time_point deadline);

    uint8_t m_buffer[kBufferSize] = {};
    FileSlot m_slots[kMaxFiles];
    std::mutex m_registerLock;
    std::mutex m_closeLock; // guards the two counts below
    std::condition_variable m_closeDone;
    uint32_t m_closesQueued = 0;
    uint64_t m_closesDone = 0;
    std::atomic<bool> m_running{false}; // false once Run has returned: nobody takes commands then
    CLogRecordQueue<FileCommand> m_RecordQueue{FileCommand{nullptr, -1, 0}};
};

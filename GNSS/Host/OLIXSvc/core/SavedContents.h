#pragma once
// An options file that the file writer replaces whole, written only when that changes it: a client
// repeating a set form must not have the file replaced each time. What the file holds is read from
// the file itself, so a write that failed, or a file deleted or damaged since, is written again by
// the next save of the same contents. A write that failed with no such save to follow is written
// again by the owner's running thread, and at its stop. Not locked: its owner guards it.
#include "Host/OLIXSvc/core/FileLogger.h"

#include <cstdint>
#include <string>
#include <vector>

class CFileManager;

class CSavedContents {
public:
    // Queues the write of `data` as folder\name, one binary record, unless the last write queued is
    // still under way with these contents or, with none under way, the file holds exactly them. True
    // when the file holds them or their write is queued; when the file holds them, a lost write
    // before is never written over them.
    bool Save(CFileManager& files, const char* folder, const char* name, const uint8_t* data, uint32_t length);
    // For the owner's stop, before the file writer ends. A client may have been answered for
    // contents whose write then failed, the save it repeated meanwhile skipped: when the last write
    // queued was lost (or is still not done after a thread join's time), its contents are queued
    // once more, unless the file holds them.
    void SaveLostWrite(CFileManager& files);
    // For the owner's running thread, called now and then: once the last write queued is known
    // lost, its contents are queued again "SaveRetry" (2 s) later, unless the file holds them; while
    // the retries are lost too, each wait is twice the one before, up to 32 times the first.
    // Returns the milliseconds until it wants to be called again (INFINITE: not before the next
    // save).
    uint32_t RetryLostWrite(CFileManager& files);

private:
    // Queues the last write's contents once more, unless the file holds them (then false).
    bool QueueAgain(CFileManager& files);
    bool Queue(CFileManager& files, const char* folder, const char* name, const uint8_t* data, uint32_t length);

    std::string m_folder;          // where the last write queued goes
    std::string m_name;
    std::vector<uint8_t> m_queued; // the contents of the last write queued
    FileOutcomeFlag m_outcome;     // set once the writer is done with it; null when nothing is left to write
    uint64_t m_retryAtNs = 0;      // steady time of the next retry of a lost write; 0: none planned
    uint32_t m_retriesLost = 0;    // retries queued since the last save: each doubles the next wait
};

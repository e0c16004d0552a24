#pragma once
// An options file that the file writer replaces whole, written only when that changes it: a client
// repeating a set form must not have the file replaced each time. What the file holds is read from
// the file itself, so a write that failed, or a file deleted or damaged since, is written again by
// the next save of the same contents. Not locked: its owner guards it.
#include "Host/OLIXSvc/core/FileLogger.h"

#include <cstdint>
#include <vector>

class CFileManager;

class CSavedContents {
public:
    // Queues the write of `data` as folder\name, one binary record, unless the last write queued is
    // still under way with these contents or, with none under way, the file holds exactly them. True
    // when the file holds them or their write is queued.
    bool Save(CFileManager& files, const char* folder, const char* name, const uint8_t* data, uint32_t length);

private:
    std::vector<uint8_t> m_queued; // the contents of the last write queued
    FileClosedFlag m_written;      // set once the writer is done with it; null before any
};

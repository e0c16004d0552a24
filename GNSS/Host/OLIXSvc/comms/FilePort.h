#pragma once
// A write-only port that records every byte written to it into "\<name>.bin" in the root folder. The
// file is replaced at each open; it is opened without sharing, so a second port of the same name
// fails to open while the first holds it. Reading it never delivers anything.
#include "Host/OLIXSvc/comms/Port.h"
#include "Host/OLIXSvc/core/PlainFile.h"
#include "Platform/FileHold.h"
#include "Platform/Handle.h"

#include <atomic>
#include <mutex>

class CFilePort : public CPort {
public:
    CFilePort() = default;
    ~CFilePort() override;
    CFilePort(const CFilePort&) = delete;
    CFilePort& operator=(const CFilePort&) = delete;

    bool Open(const char* name);

    // Waits up to the time-out (Close ends the wait at once); 0, or -1 when not open.
    int32_t WaitForData(uint32_t timeoutMs) override;
    int32_t GetRxCount() override { return 0; }
    bool Read(uint8_t*, uint32_t) override { return false; }
    bool Close() override;
    bool Purge(uint32_t) override { return false; }
    bool Write(const uint8_t* data, uint32_t count) override;
    bool IsOpen() override { return m_open; }

private:
    std::mutex m_fileLock; // writers of several threads, and Close
    plat::ExclusiveFileHold m_hold; // taken before the file is replaced, kept while it is open
    CPlainFile m_file;
    std::atomic<bool> m_open{false};
    plat::Handle m_wakeEvent; // made by the first open, kept until destruction
};

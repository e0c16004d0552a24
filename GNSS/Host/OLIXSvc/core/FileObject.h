#pragma once
// A file that the record machinery reads or writes. Objects come from the process-wide file pool
// (FilePool.h); an object is free again as soon as it is closed. Paths are platform paths
// ("\Windows\OLIXData\Log\Log_0_0.txt"), modes the usual stdio modes.
#include <atomic>
#include <cstdint>

class CFileObject {
public:
    virtual ~CFileObject() = default;

    virtual bool IsOpen() const { return m_open.load(std::memory_order_acquire) != 0; }
    virtual bool Open(const char* path, const char* mode) = 0;
    // Returns true when the object is closed afterwards and nothing was lost on the way.
    virtual bool Close() = 0;
    virtual bool Write(const void* buffer, uint32_t count, uint32_t flags) = 0;
    // The number of bytes read, 0 at the end, -1 on an error.
    virtual int32_t Read(void* buffer, uint32_t count, uint32_t flags) = 0;
    virtual uint32_t GetSize() = 0;

protected:
    // Written by the owner's thread, read by the pool's search in any thread.
    void SetOpen(bool open) { m_open.store(open ? 1u : 0u, std::memory_order_release); }

private:
    std::atomic<uint32_t> m_open{0};
};

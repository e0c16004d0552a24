#pragma once
// Interim stand-in for the worker-thread base, until the kernel-object work is merged.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class CThreadedClass {
public:
    CThreadedClass() = default;
    virtual ~CThreadedClass();

    bool Start();
    virtual uint32_t RequestStop();
    virtual bool Stop(bool requestStop);

protected:
    virtual void Run() = 0;

    std::string m_Name;
    uint32_t m_Priority = 2;
    uint32_t m_StackSize = 0x10000;
    std::atomic<uint8_t> m_bStop{0};
    uint8_t m_bWaitForGo = 0;

private:
    void ThreadProc();
    std::thread m_thread;
};

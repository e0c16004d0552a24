#pragma once
// The base of every worker thread of the service: the derived class is the thread, its Run the
// thread body. Threads are never killed: a thread that does not end within the join time-out is
// logged as terminated and then still waited for, because freeing an object under a running thread
// is worse than a slow stop.
#include "Platform/Handle.h"

#include <atomic>
#include <cstdint>

// 0 while the run-mode host holds the waiting threads back, 1 once it lets them go.
extern std::atomic<uint32_t> ThreadGoFlag;

class CThreadedClass {
public:
    CThreadedClass() = default;
    // Reaps a started thread; the derived class has stopped its loop before this runs.
    virtual ~CThreadedClass();
    CThreadedClass(const CThreadedClass&) = delete;
    CThreadedClass& operator=(const CThreadedClass&) = delete;

    // Sets the stop flag; returns 1.
    virtual uint32_t RequestStop();
    // Asks for a stop first when `requestStop`, then reaps the thread; true when it ended by itself.
    virtual bool Stop(bool requestStop);
    // The thread body; returns once it sees m_bStop.
    virtual void Run() = 0;

    // Creates the thread once (later calls return true and do nothing); false when creation failed.
    bool Start();
    // Level 0..5 (2 normal, 5 highest); false without a thread or for a level the system refuses.
    bool SetPriority(uint32_t level);

    static uint32_t ThreadProc(void* object);

protected:
    char m_Name[64] = {};         // at most 63 characters, set by the derived constructor
    plat::Handle m_hThread;
    uint32_t m_Priority = 2;
    uint32_t m_StackSize = 0x10000; // a reservation; the platform raises it to its minimum
    std::atomic<uint8_t> m_bStop{0};
    uint8_t m_bWaitForGo = 0;

private:
    // Waits for the thread to end and drops its handle; false when it outlived the join time-out.
    bool Reap();
};

#pragma once
// Threads. A thread's handle is signalled once its entry function has returned. Threads are never
// killed: an owner that wants one gone asks it to stop and waits for it.
#include "Platform/Handle.h"

#include <cstddef>
#include <cstdint>

namespace plat {

using ThreadEntry = uint32_t (*)(void* argument);

// Stack reservations below this are raised to it: the sanitizers and the C++ runtime need more
// than the platform's usual 64 KiB.
constexpr size_t kMinimumThreadStack = 256 * 1024;

// Thread priorities, 0 the highest. A change that the system refuses (a raise, without the privilege
// for it) fails with ERROR_ACCESS_DENIED and leaves the thread as it was; GetThreadPriority reports
// the priority the thread runs at.
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 0;
constexpr int THREAD_PRIORITY_HIGHEST = 1;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 2;
constexpr int THREAD_PRIORITY_NORMAL = 3;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = 4;
constexpr int THREAD_PRIORITY_LOWEST = 5;
constexpr int THREAD_PRIORITY_ABOVE_IDLE = 6;
constexpr int THREAD_PRIORITY_IDLE = 7;

constexpr uint32_t STILL_ACTIVE = 259;

// Starts `entry(argument)` on a new thread with a stack of max(stackReserve, kMinimumThreadStack)
// bytes. `threadId`, when given, receives the thread's id. Null with the last error on failure.
Handle CreateThread(size_t stackReserve, ThreadEntry entry, void* argument, uint32_t* threadId = nullptr);

// False with ERROR_INVALID_PARAMETER for a priority outside 0..7, and ERROR_INVALID_HANDLE for a
// handle that is not a thread.
bool SetThreadPriority(const Handle& thread, int priority);
int GetThreadPriority(const Handle& thread);
// STILL_ACTIVE while the thread runs, then its entry function's result.
bool GetExitCodeThread(const Handle& thread, uint32_t* exitCode);

uint32_t GetCurrentThreadId();
// Names the calling thread for the system's tools (ps, top, debuggers, tracers); a name longer than
// the system keeps (15 bytes) is cut.
void SetCurrentThreadName(const char* name);
void Sleep(uint32_t milliseconds);

} // namespace plat

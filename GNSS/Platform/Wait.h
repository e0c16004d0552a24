#pragma once
// Waiting for kernel objects: events, mutexes, semaphores, threads (signalled when ended) and
// message-queue ends (a read end while it holds a message, a write end while it has room). A wait
// takes what it waits for: an auto-reset event's signal, one semaphore count, a mutex's ownership.
#include "Platform/Handle.h"

#include <cstdint>

namespace plat {

constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_ABANDONED_0 = 0x80; // a mutex whose owner thread or process ended; now owned
constexpr uint32_t WAIT_TIMEOUT = 258;
constexpr uint32_t WAIT_FAILED = 0xFFFFFFFFu;
constexpr uint32_t MAXIMUM_WAIT_OBJECTS = 64;

// WAIT_OBJECT_0, WAIT_ABANDONED_0, WAIT_TIMEOUT after `milliseconds` (INFINITE: never), or WAIT_FAILED
// with the last error set.
uint32_t WaitForSingleObject(const Handle& object, uint32_t milliseconds);

// Waits until any one of `count` objects can be taken and returns WAIT_OBJECT_0 + its index (the
// lowest index when several can), or WAIT_ABANDONED_0 + index, or WAIT_TIMEOUT. Unnamed and named
// objects may be mixed. Waiting for all of them is not offered: `waitAll` true fails with
// ERROR_NOT_SUPPORTED.
uint32_t WaitForMultipleObjects(uint32_t count, const Handle* objects, bool waitAll, uint32_t milliseconds);

} // namespace plat

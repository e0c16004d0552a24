#pragma once
// Handles of kernel objects: threads, events, mutexes, semaphores and message-queue ends. A handle
// shares ownership of its object; the object (for a named one: this process's hold on it) goes when
// the last handle is closed or destroyed. A null handle is the platform's failed creation.
#include <cstdint>
#include <memory>

namespace plat {

class KernelObject;
using Handle = std::shared_ptr<KernelObject>;

constexpr uint32_t INFINITE = 0xFFFFFFFFu;

// Drops `handle` and sets it to null; false (ERROR_INVALID_HANDLE) when it already was null.
bool CloseHandle(Handle& handle);

} // namespace plat

#pragma once
// Mutexes: owned by one thread at a time and recursively (each wait by the owner needs one release).
// A mutex whose owner thread ended, or whose owner process died, is handed to the next waiter with
// WAIT_ABANDONED_0.
#include "Platform/Handle.h"

#include <string_view>

namespace plat {

// An unnamed mutex when `name` is empty. For an existing named mutex `initialOwner` is ignored and
// the last error is ERROR_ALREADY_EXISTS; otherwise it is ERROR_SUCCESS.
Handle CreateMutex(bool initialOwner, std::string_view name = {});
// False with ERROR_NOT_OWNER when the calling thread does not own the mutex.
bool ReleaseMutex(const Handle& mutex);

} // namespace plat

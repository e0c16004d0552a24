#pragma once
// Events: manual-reset (stay signalled until reset) or auto-reset (one waiter takes the signal), each
// carrying a 32-bit event data word. A named event is shared by every process of the data root.
#include "Platform/Handle.h"

#include <cstdint>
#include <string_view>

namespace plat {

// EventModify functions.
constexpr uint32_t EVENT_PULSE = 1;
constexpr uint32_t EVENT_RESET = 2;
constexpr uint32_t EVENT_SET = 3;

// An unnamed event when `name` is empty. For an existing named event the flags are ignored and the
// last error is ERROR_ALREADY_EXISTS; otherwise it is ERROR_SUCCESS. Null on failure (a name used by
// another kind of object gives ERROR_INVALID_HANDLE).
Handle CreateEvent(bool manualReset, bool initialState, std::string_view name = {});
// An existing named event; null with ERROR_FILE_NOT_FOUND when there is none.
Handle OpenEvent(std::string_view name);

bool SetEvent(const Handle& event);
bool ResetEvent(const Handle& event);
// Releases the threads waiting now (a manual-reset event all of them, an auto-reset one at most one)
// and leaves the event not signalled.
bool PulseEvent(const Handle& event);
bool EventModify(const Handle& event, uint32_t function);

// The event data: 0 (with ERROR_INVALID_HANDLE) for a handle that is not an event.
uint32_t GetEventData(const Handle& event);
bool SetEventData(const Handle& event, uint32_t data);

} // namespace plat

#pragma once
// The platform's debug output: text for a developer watching the process, which drivers and
// low-level classes write here rather than to the service log. The lines go to standard error, and to
// a listener when one is installed (tests).
#include <functional>

namespace plat {

void OutputDebugString(const char* text);
void OutputDebugFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every line in the writer's thread; an empty function removes the listener.
void SetDebugListener(std::function<void(const char* text)> listener);

} // namespace plat

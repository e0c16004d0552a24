/*
 * Writes debug text to standard error and passes it to one optional listener under a mutex, so
 * replacing the listener cannot race a write. The listener runs while that lock is held.
 */
#include "Platform/DebugOutput.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace plat {
namespace {

std::mutex g_listenerLock;
std::function<void(const char*)> g_listener;

} // namespace

void OutputDebugString(const char* text)
{
    std::fputs(text, stderr);
    std::lock_guard<std::mutex> guard(g_listenerLock);
    if (g_listener)
        g_listener(text);
}

void OutputDebugFormat(const char* format, ...)
{
    // vsnprintf truncates longer text to 255 characters.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    OutputDebugString(text);
}

void SetDebugListener(std::function<void(const char*)> listener)
{
    std::lock_guard<std::mutex> guard(g_listenerLock);
    g_listener = std::move(listener);
}

} // namespace plat

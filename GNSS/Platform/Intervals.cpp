/*
 * Keeps test overrides of named intervals in one process-wide map under a mutex; a lookup falls
 * back to the caller's default when no override exists.
 */
#include "Platform/Intervals.h"

#include <map>
#include <mutex>
#include <string>

namespace plat {
namespace {
std::mutex g_lock;
// std::less<> lets find take a string_view without building a string.
std::map<std::string, uint32_t, std::less<>> g_overrides;
} // namespace

uint32_t IntervalMs(std::string_view name, uint32_t defaultMs)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_overrides.find(name);
    return it == g_overrides.end() ? defaultMs : it->second;
}

void SetIntervalMs(std::string_view name, uint32_t ms)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_overrides[std::string(name)] = ms;
}

void ClearIntervals()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_overrides.clear();
}

} // namespace plat

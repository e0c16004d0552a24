#pragma once
// Waits for a condition with a generous deadline; tests never sleep a fixed time and hope.
#include <chrono>
#include <functional>
#include <thread>

namespace olixtest {

inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace olixtest

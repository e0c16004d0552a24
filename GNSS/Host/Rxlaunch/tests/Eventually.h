#pragma once
// Polls a condition every 10 ms until it holds or a generous deadline (30 s) passes.
#include <functional>
#include <time.h>

namespace rxlaunchtest {

inline bool Eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 3000 && !condition(); ++i) {
        struct timespec pause {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return condition();
}

} // namespace rxlaunchtest

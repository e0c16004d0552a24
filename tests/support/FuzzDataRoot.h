#pragma once
// A data root of a fuzz run's own, under the temporary folder and named for the process, removed
// when the process exits. The data root is a global that static destruction frees right after the
// exit handlers have run, so every thread that may still write under it must be stopped first:
// `stopWriters` is called before the removal, on a thread of its own, since the exiting thread's
// thread-local state (the platform's record of the locks it holds among it) is already gone.
#include "Platform/DataRoot.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace olixfuzz {

inline void UseOwnDataRoot(const char* name, void (*stopWriters)() = nullptr)
{
    static const auto root = std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()));
    static void (*stop)() = stopWriters;
    if (!plat::SetDataRoot(root))
        std::abort();
    std::atexit([] {
        if (stop)
            std::thread(stop).join();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
}

} // namespace olixfuzz

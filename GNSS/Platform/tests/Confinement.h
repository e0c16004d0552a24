#pragma once
// Helpers of the tests that show nothing leads out of a folder: both ways of resolving beneath it,
// and a link swapped in and out under a name while the test works through that name.
#include "Platform/ConfinedFolder.h"

#include <fcntl.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace olixtest {

// Runs `body` once with the kernel resolving beneath the folder and once with the walk by hand.
template <typename Body>
void ForEachResolver(Body body)
{
    for (bool walk : {false, true}) {
        SCOPED_TRACE(walk ? "walk" : "kernel");
        plat::ConfinedFolder::ResolveByWalk(walk);
        body();
    }
    plat::ConfinedFolder::ResolveByWalk(false);
}

// Swaps a folder and a link to elsewhere under one name, again and again on a thread of its own.
class LinkSwapper {
public:
    // `name` becomes a folder, `spare` a link to `elsewhere`; both entries then trade places until
    // the swapper goes. Started() is false where the file system cannot exchange two entries.
    LinkSwapper(const std::filesystem::path& name, const std::filesystem::path& spare,
                const std::filesystem::path& elsewhere)
        : m_name(name), m_spare(spare)
    {
        std::filesystem::create_directories(name);
        std::filesystem::create_directory_symlink(elsewhere, spare);
        m_started = Exchange();
        if (m_started)
            m_thread = std::thread([this] {
                while (!m_stop)
                    (void)Exchange();
            });
    }
    ~LinkSwapper()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    LinkSwapper(const LinkSwapper&) = delete;
    LinkSwapper& operator=(const LinkSwapper&) = delete;

    bool Started() const { return m_started; }

private:
    bool Exchange() { return ::renameat2(AT_FDCWD, m_name.c_str(), AT_FDCWD, m_spare.c_str(), RENAME_EXCHANGE) == 0; }

    std::filesystem::path m_name;
    std::filesystem::path m_spare;
    bool m_started = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace olixtest

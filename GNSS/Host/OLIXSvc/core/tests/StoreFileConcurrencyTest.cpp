/*
 * Four threads each open, write and close their own store file a hundred times through the pool at
 * once. A mutex-guarded set records which pooled objects are currently held, so a failed insert
 * shows two threads holding one object. Once all join, each file must hold only "t:99", its
 * thread's last text.
 */
#include "Host/OLIXSvc/core/FilePaths.h"
#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using StoreFileThreads = olixtest::StoreFixture;

// Threads that open, write and close store files at once never share a pooled object, and each file
// ends with its own thread's last write.
TEST_F(StoreFileThreads, NeverShareAPooledObject)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 100;
    std::mutex heldLock;
    std::set<CFileObject*> held;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string path = "file" + std::to_string(t);
            for (int round = 0; round < kRounds; ++round) {
                CFileObject* file = OpenPooledFile(path.c_str(), "w", 0);
                ASSERT_NE(file, nullptr);
                {
                    std::lock_guard<std::mutex> guard(heldLock);
                    ASSERT_TRUE(held.insert(file).second);
                }
                const std::string text = std::to_string(t) + ":" + std::to_string(round);
                EXPECT_TRUE(file->Write(text.data(), static_cast<uint32_t>(text.size()), 0));
                {
                    std::lock_guard<std::mutex> guard(heldLock);
                    // The object leaves the set before Close, because after Close the pool may
                    // hand it to another thread, which would otherwise fail its insert.
                    held.erase(file);
                }
                file->Close();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(Content("file" + std::to_string(t)), std::to_string(t) + ":" + std::to_string(kRounds - 1));
}

} // namespace

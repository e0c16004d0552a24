/*
 * Four threads of one process each open their own RegKey on the same key and write then read back
 * 25 distinct DWORD names. Each thread counts its failures in its own slot of `failures`, so no
 * counter is shared between threads. A final enumeration must find all 4 × 25 = 100 values.
 */
#include "Platform/Registry.h"

#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace plat;

TEST(RegistryThreads, ThreadsOfOneProcessShareTheHiveSafely)
{
    olixtest::TempDataRoot root;
    constexpr int kThreads = 4, kWrites = 25;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            RegKey key;
            if (key.Create(HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER") != ERROR_SUCCESS)
                ++failures[t];
            for (int i = 0; i < kWrites; ++i) {
                uint32_t back = 0;
                // Builds names "T0_0" through "T3_24", so no two writes hit the same value.
                const std::string name = std::string("T").append(std::to_string(t)).append("_").append(std::to_string(i));
                if (key.SetDword(name, uint32_t(i)) != ERROR_SUCCESS || key.GetDword(name, back) != ERROR_SUCCESS ||
                    back != uint32_t(i))
                    ++failures[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    RegKey key;
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, "SYSTEM\\RECEIVER"), ERROR_SUCCESS);
    std::string name;
    uint32_t count = 0;
    while (key.EnumValue(count, name) == ERROR_SUCCESS)
        ++count;
    EXPECT_EQ(count, uint32_t(kThreads * kWrites));
}

} // namespace

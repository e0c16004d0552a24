/*
 * Checks SharedSection, a named block of memory that every opener of the same name and size maps.
 * The first opener in a data root gets zeroed memory and ERROR_SUCCESS, and later openers get
 * ERROR_ALREADY_EXISTS and see the same bytes. The block is discarded when the last opener closes.
 * A child process maps the block by name and writes into it, and a different size or an empty name
 * or zero size is refused.
 */
#include "ChildProcess.h"
#include "Platform/LastError.h"
#include "Platform/SharedSection.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace {

using plat::SharedSection;

TEST(SharedSection, OpenersShareOneZeroedBlockUntilTheLastCloses)
{
    olixtest::TempDataRoot root;
    SharedSection first;
    ASSERT_TRUE(first.Open(".TEST_", 4096));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_SUCCESS);
    // The block starts on a 64-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first.Data()) % 64, 0u);
    auto* words = static_cast<uint32_t*>(first.Data());
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1023], 0u);
    // Word 1023 is the last 32-bit word of the 4096 bytes.
    words[1023] = 0xA5A5A5A5;

    SharedSection second;
    ASSERT_TRUE(second.Open(".TEST_", 4096));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(static_cast<uint32_t*>(second.Data())[1023], 0xA5A5A5A5u);

    // Both openers must close before the block is let go. The reopen then gets fresh zeroed
    // memory.
    first.Close();
    second.Close();
    ASSERT_TRUE(first.Open(".TEST_", 4096));
    EXPECT_EQ(static_cast<uint32_t*>(first.Data())[1023], 0u); // the last close let it go
}

TEST(SharedSection, AnotherProcessMapsTheSameBlock)
{
    olixtest::TempDataRoot root;
    SharedSection section;
    ASSERT_TRUE(section.Open(".TEST_", 4096));
    auto* words = static_cast<uint32_t*>(section.Data());
    words[1023] = 0xA5A5A5A5;
    std::string output;
    // The child maps ".TEST_", prints word 1023 in hex and stores 0x5A5A5A5A in word 0.
    EXPECT_EQ(olixtest::RunChild({KERNEL_PEER, "touch-section", ".TEST_"}, &output), 0);
    EXPECT_EQ(output, "a5a5a5a5\n");                              // the child read this process's word
    EXPECT_EQ(std::atomic_ref<uint32_t>(words[0]).load(), 0x5A5A5A5Au); // and wrote one back
}

TEST(SharedSection, AnotherSizeOrNoNameIsRefused)
{
    olixtest::TempDataRoot root;
    SharedSection made;
    ASSERT_TRUE(made.Open(".TEST_", 100));
    SharedSection other;
    // The name exists with size 100, so asking for 200 fails with ERROR_INVALID_HANDLE and leaves
    // `other` closed.
    EXPECT_FALSE(other.Open(".TEST_", 200));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_HANDLE);
    EXPECT_FALSE(other.IsOpen());
    // An empty name or a zero size is refused.
    EXPECT_FALSE(other.Open("", 100));
    EXPECT_FALSE(other.Open(".OTHER_", 0));
}

} // namespace

// The serial write list's budget: shared copies leave its last two pages to addressed output.
#include "Host/OLIXSvc/comms/WriteList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Blocks of 4064 bytes cost a page each with the block record: the budget of 40 KB holds ten, of
// which shared copies may take eight.
const std::vector<uint8_t> kPageBlock(4064, 'x');

bool Append(CWriteList& list, OutputClass output)
{
    return list.Append(kPageBlock.data(), static_cast<uint32_t>(kPageBlock.size()), output);
}

TEST(WriteList, SharedCopiesStopAtTheReserveWhichAddressedBlocksStillTake)
{
    CWriteList list;
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(Append(list, OutputClass::Shared)) << i;
    EXPECT_FALSE(Append(list, OutputClass::Shared)) << "a shared copy never takes the reserve";
    EXPECT_TRUE(Append(list, OutputClass::Addressed));
    EXPECT_TRUE(Append(list, OutputClass::Addressed));
    EXPECT_FALSE(Append(list, OutputClass::Addressed)) << "the whole budget is spent";

    // Sent blocks give their room back, to shared copies too once the reserve is free again.
    list.PopFront();
    EXPECT_FALSE(Append(list, OutputClass::Shared));
    list.PopFront();
    list.PopFront();
    EXPECT_TRUE(Append(list, OutputClass::Shared));
    EXPECT_FALSE(Append(list, OutputClass::Shared));
}

TEST(WriteList, ABlockLargerThanTheSharedBudgetIsStillTakenAddressed)
{
    CWriteList list;
    const std::vector<uint8_t> large(9 * 4096, 'y');
    EXPECT_FALSE(list.Append(large.data(), static_cast<uint32_t>(large.size()), OutputClass::Shared));
    EXPECT_TRUE(list.Append(large.data(), static_cast<uint32_t>(large.size()), OutputClass::Addressed));
    ASSERT_NE(list.Front(), nullptr);
    EXPECT_EQ(list.Front()->count, large.size());
}

// Answers may pass the budget by sixteen pages, while the port takes requests only until the
// budget is spent: the answers of the requests taken before then are never refused for want of room.
TEST(WriteList, AnswersGoPastTheBudgetThatEndsTheTakingOfRequests)
{
    CWriteList list;
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(Append(list, OutputClass::Addressed)) << i;
    EXPECT_TRUE(list.TakesRequests()) << "one page of the budget is left";
    ASSERT_TRUE(Append(list, OutputClass::Answer));
    EXPECT_FALSE(list.TakesRequests()) << "the budget is spent";
    EXPECT_FALSE(Append(list, OutputClass::Addressed));
    EXPECT_FALSE(Append(list, OutputClass::Shared));
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(Append(list, OutputClass::Answer)) << i;
    EXPECT_FALSE(Append(list, OutputClass::Answer)) << "past the answers' overflow";

    // The port takes requests again only once its output is back within the budget.
    for (int i = 0; i < 16; ++i)
        list.PopFront();
    EXPECT_FALSE(list.TakesRequests());
    list.PopFront();
    EXPECT_TRUE(list.TakesRequests());
}

// A line that refuses a block loses everything queued behind it; but after a Clear during that
// write, what was queued since is new output and stays. The block being written stays through the
// Clear, since the writer still uses its bytes.
TEST(WriteList, AClearDuringAWriteKeepsThatBlockAndWhatCameAfterIt)
{
    const uint8_t first[] = "first", reply[] = "reply";
    struct Case {
        const char* name;
        bool clearDuringWrite;
        bool replyKept;
    } cases[] = {{"refused", false, false}, {"cleared, then refused", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWriteList list;
        ASSERT_TRUE(list.Append(first, 5));
        ASSERT_TRUE(Append(list, OutputClass::Addressed));
        const CWriteList::Block* sending = list.Front();
        ASSERT_NE(sending, nullptr);
        if (c.clearDuringWrite) {
            list.Clear();
            ASSERT_EQ(list.Front(), sending);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(sending->bytes.get()), sending->count), "first");
        }
        ASSERT_TRUE(list.Append(reply, 5));
        list.LineRefused();
        const CWriteList::Block* next = list.Front();
        ASSERT_EQ(next != nullptr, c.replyKept);
        if (next) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(next->bytes.get()), next->count), "reply");
        }
    }
}

} // namespace

/*
 * Tests message queues made by MakeQueue, which creates an unnamed read end and opens a write end
 * from it. They cover first-in first-out order, immediate ERROR_TIMEOUT on a full or empty queue
 * under a zero timeout, waiting on either end, and a blocked writer freed by a read. They also
 * cover checks on sizes, flags and ends, wrapping of the heads, the largest allowed queue, and the
 * depth used when none is given.
 */
#include "Platform/LastError.h"
#include "Platform/MessageQueue.h"
#include "Platform/Wait.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

using namespace plat;

struct QueuePair {
    Handle reader, writer;
};

// The end opened with false is the writer: reading from it fails with ERROR_INVALID_HANDLE, and
// writing to the reader end also fails.
QueuePair MakeQueue(uint32_t depth, uint32_t size)
{
    Handle reader = CreateMsgQueue({}, MsgQueueOptions{MSGQUEUE_ALLOW_BROKEN, depth, size, true});
    return {reader, OpenMsgQueue(reader, false)};
}

TEST(MessageQueue, KeepsOrderAndRefusesWhenFullWithoutBlocking)
{
    olixtest::TempDataRoot root;
    QueuePair q = MakeQueue(20, 2);
    ASSERT_TRUE(q.reader && q.writer);
    for (uint8_t i = 0; i < 20; ++i) {
        const uint8_t message[2] = {i, static_cast<uint8_t>(i + 100)};
        ASSERT_TRUE(WriteMsgQueue(q.writer, message, 2, 0, 0));
    }
    EXPECT_EQ(WaitForSingleObject(q.writer, 0), WAIT_TIMEOUT); // no room
    const auto start = std::chrono::steady_clock::now();
    const uint8_t extra[2] = {9, 9};
    // The five-second bound shows that this refused write returned at once rather than blocking.
    EXPECT_FALSE(WriteMsgQueue(q.writer, extra, 2, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    for (uint8_t i = 0; i < 20; ++i) {
        uint8_t message[2] = {};
        uint32_t got = 0;
        ASSERT_TRUE(ReadMsgQueue(q.reader, message, 2, &got, 0, nullptr));
        EXPECT_EQ(got, 2u);
        EXPECT_EQ(message[0], i);
        EXPECT_EQ(message[1], i + 100);
    }
    uint32_t got = 0;
    uint8_t message[2];
    EXPECT_FALSE(ReadMsgQueue(q.reader, message, 2, &got, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
}

TEST(MessageQueue, ReadEndIsWaitableWhileItHoldsAMessage)
{
    olixtest::TempDataRoot root;
    QueuePair q = MakeQueue(4, 8);
    EXPECT_EQ(WaitForSingleObject(q.reader, 0), WAIT_TIMEOUT);
    // The writer may run before or after the wait starts; either way the read end becomes
    // signalled once the message is in.
    std::thread writer([&] { WriteMsgQueue(q.writer, "abc", 3, INFINITE, 0); });
    EXPECT_EQ(WaitForSingleObject(q.reader, 60000), WAIT_OBJECT_0);
    writer.join();
    std::array<char, 8> buffer{};
    uint32_t got = 0;
    // Preset to 99 so the check shows the zero flags that the write passed arriving here.
    uint32_t flags = 99;
    ASSERT_TRUE(ReadMsgQueue(q.reader, buffer.data(), 8, &got, 0, &flags));
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(std::string(buffer.data(), got), "abc");
}

TEST(MessageQueue, WaitingWriterGetsRoomWhenTheReaderTakesOne)
{
    olixtest::TempDataRoot root;
    // With a depth of one and the queue already full, the second write can finish only after the
    // reader thread takes "a".
    QueuePair q = MakeQueue(1, 1);
    ASSERT_TRUE(WriteMsgQueue(q.writer, "a", 1, 0, 0));
    std::thread reader([&] {
        char c;
        uint32_t got;
        ReadMsgQueue(q.reader, &c, 1, &got, INFINITE, nullptr);
    });
    EXPECT_TRUE(WriteMsgQueue(q.writer, "b", 1, 60000, 0));
    reader.join();
}

TEST(MessageQueue, SizesAndEndsAreChecked)
{
    olixtest::TempDataRoot root;
    QueuePair q = MakeQueue(2, 4);
    EXPECT_FALSE(WriteMsgQueue(q.writer, "12345", 5, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(WriteMsgQueue(q.writer, "1234", 4, 0, 0));
    char small[2];
    uint32_t got = 0;
    // Two bytes cannot hold the four-byte message, so the read fails and leaves the message
    // queued.
    EXPECT_FALSE(ReadMsgQueue(q.reader, small, 2, &got, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char fits[4];
    EXPECT_TRUE(ReadMsgQueue(q.reader, fits, 4, &got, 0, nullptr)); // the message stayed
    EXPECT_FALSE(ReadMsgQueue(q.writer, fits, 4, &got, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(WriteMsgQueue(q.reader, "1", 1, 0, 0));
    // Write flags of 1 are refused with ERROR_NOT_SUPPORTED.
    EXPECT_FALSE(WriteMsgQueue(q.writer, "1", 1, 0, 1));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    // A maximum message size of zero is an invalid parameter.
    EXPECT_FALSE(CreateMsgQueue({}, MsgQueueOptions{MSGQUEUE_ALLOW_BROKEN, 4, 0, true}));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The read and write heads wrap: ten times the depth passes through one queue in order, in bursts
// that end at every slot.
TEST(MessageQueue, ManyTimesItsDepthPassInOrder)
{
    olixtest::TempDataRoot root;
    QueuePair q = MakeQueue(4, 4);
    uint32_t written = 0;
    uint32_t read = 0;
    // Burst n writes n % 4 + 1 messages (1, 2, 3, 4, 1, ...), and each burst is read back before
    // the next. The queue therefore never holds more than its depth of 4, and the 40 reads take 16
    // bursts.
    for (int burst = 0; read < 40; ++burst) {
        for (int i = 0; i <= burst % 4; ++i, ++written)
            ASSERT_TRUE(WriteMsgQueue(q.writer, &written, 4, 0, 0)) << written;
        for (uint32_t message = 0, got = 0; read < written; ++read) {
            ASSERT_TRUE(ReadMsgQueue(q.reader, &message, 4, &got, 0, nullptr)) << read;
            EXPECT_EQ(message, read);
        }
    }
}

// A queue of exactly 64 MiB of slots (each a length word and the message, in 4-byte steps) is the
// largest; one 4 bytes over is refused.
TEST(MessageQueue, SixtyFourMebibytesIsTheLargestQueue)
{
    olixtest::TempDataRoot root;
    // 1,048,572 message bytes plus the 4-byte length word make 1,048,576 bytes per slot, so 64
    // slots fill 67,108,864 bytes.
    constexpr uint32_t kMiBSlot = (1u << 20) - 4;   // 64 slots of 1 MiB
    // 691,840 + 4 = 691,844 bytes per slot, and 97 slots make 67,108,868 bytes.
    constexpr uint32_t kOddSlot = 691844 - 4;       // 97 slots of 691,844 bytes: 64 MiB + 4
    Handle largest = CreateMsgQueue({}, MsgQueueOptions{MSGQUEUE_ALLOW_BROKEN, 64, kMiBSlot, true});
    ASSERT_TRUE(largest);
    MsgQueueInfo info{};
    ASSERT_TRUE(GetMsgQueueInfo(largest, &info));
    EXPECT_EQ(info.maxMessages, 64u);
    EXPECT_FALSE(CreateMsgQueue({}, MsgQueueOptions{MSGQUEUE_ALLOW_BROKEN, 97, kOddSlot, true}));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(MessageQueue, NoLimitMeansTheDefaultDepth)
{
    olixtest::TempDataRoot root;
    QueuePair q = MakeQueue(0, 40);
    const std::array<uint8_t, 40> record{4, 0, 0, 0, 1};
    uint32_t written = 0;
    // With a zero timeout, the first refused write ends the loop, so written counts the slots.
    while (WriteMsgQueue(q.writer, record.data(), 40, 0, 0))
        ++written;
    EXPECT_EQ(written, kUnlimitedQueueDepth);
}

} // namespace

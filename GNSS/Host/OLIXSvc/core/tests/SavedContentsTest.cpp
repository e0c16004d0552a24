// An options write that was lost is queued again by its owner's running thread: a while after the
// loss is seen, and while it keeps failing each wait twice the one before, up to a cap; never more
// than once a wait, however often the thread looks. What a later save left on disk is never
// written over by an older write that was lost.
#include "Host/OLIXSvc/core/SavedContents.h"

#include "LostWrite.h"
#include "WriteCountingFiles.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Platform/ManualClock.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

constexpr const char* kFolder = "\\Saved";
constexpr const char* kName = "Options";
constexpr const char* kPath = "\\Saved\\Options";
constexpr const char* kWriteError = "Error writing record to disk! \\Saved\\Options";

using Bytes = std::vector<uint8_t>;
const Bytes kFirst(40, 0x11); // more than the full disk below takes
const Bytes kSecond(40, 0x22);

class SavedContentsRetryTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plat::CreateFolder(kFolder)); }

    bool Save(const Bytes& contents)
    {
        return saved.Save(files, kFolder, kName, contents.data(), static_cast<uint32_t>(contents.size()));
    }
    // Has `queue` queue a write while the disk is full; returns once the writer is done with it.
    void OnAFullDisk(const std::function<void()>& queue)
    {
        const size_t failures = capture.Count(kWriteError);
        {
            olixtest::FileSizeLimit full(16);
            ASSERT_TRUE(full.IsSet());
            queue();
            ASSERT_TRUE(olixtest::WaitFor([&] { return capture.Count(kWriteError) > failures; }));
        }
        ASSERT_TRUE(WriterCaughtUp(files));
    }
    // Looks for a lost write as the owner's thread does, `times` times at the same moment.
    void Look(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            (void)saved.RetryLostWrite(files);
    }

    olixtest::TempDataRoot root;
    plat::ManualClock clock;
    LogCapture capture;
    WriteCountingFiles files;
    CSavedContents saved;
};

TEST_F(SavedContentsRetryTest, ALostWriteIsQueuedAgainAfterWaitsThatDoubleUpToACap)
{
    OnAFullDisk([&] { EXPECT_TRUE(Save(kFirst)); });
    for (const uint64_t waitMs : {2000, 4000, 8000, 16000, 32000, 64000, 64000}) {
        SCOPED_TRACE(waitMs);
        const int writes = files.writes;
        Look(); // the loss is seen
        clock.AdvanceMs(waitMs - 1);
        Look(3);
        ASSERT_EQ(files.writes, writes) << "queued before its wait was over";
        clock.AdvanceMs(1);
        OnAFullDisk([&] { Look(3); });
        ASSERT_EQ(files.writes, writes + 1);
    }
    // The disk has room again.
    Look();
    clock.AdvanceMs(64000);
    Look();
    ASSERT_TRUE(WriterCaughtUp(files));
    EXPECT_EQ(RecordData(kPath), kFirst);
    const int writes = files.writes;
    Look();
    clock.AdvanceMs(3'600'000);
    Look();
    EXPECT_EQ(files.writes, writes) << "nothing is written once the file holds the contents";
}

TEST_F(SavedContentsRetryTest, ASaveStartsTheWaitsAfresh)
{
    OnAFullDisk([&] { EXPECT_TRUE(Save(kFirst)); });
    Look();
    clock.AdvanceMs(2000);
    OnAFullDisk([&] { Look(); }); // the next wait would be 4 s
    OnAFullDisk([&] { EXPECT_TRUE(Save(kSecond)); });
    Look();
    clock.AdvanceMs(2000);
    Look();
    ASSERT_TRUE(WriterCaughtUp(files));
    EXPECT_EQ(RecordData(kPath), kSecond);
}

// A save that is lost too is retried after the first wait, however long the wait that was due for
// the write it replaced: the new setting must not stay unwritten for a minute.
TEST_F(SavedContentsRetryTest, ALostSaveIsRetriedAfterTheFirstWaitNotTheOneDueBeforeIt)
{
    OnAFullDisk([&] { EXPECT_TRUE(Save(kFirst)); });
    for (uint32_t lost = 0; lost < 5; ++lost) {
        Look();
        clock.AdvanceMs(64000);
        OnAFullDisk([&] { Look(); });
    }
    ASSERT_EQ(saved.RetryLostWrite(files), 64000u) << "the longest wait is due";

    OnAFullDisk([&] { EXPECT_TRUE(Save(kSecond)); });
    const int writes = files.writes;
    Look();
    clock.AdvanceMs(1999);
    Look();
    ASSERT_EQ(files.writes, writes) << "queued before the first wait was over";
    clock.AdvanceMs(1);
    Look();
    ASSERT_TRUE(WriterCaughtUp(files));
    EXPECT_EQ(files.writes, writes + 1);
    EXPECT_EQ(RecordData(kPath), kSecond);
}

TEST_F(SavedContentsRetryTest, ALostWriteIsNotWrittenOverContentsSavedSince)
{
    EXPECT_TRUE(Save(kFirst));
    ASSERT_TRUE(WriterCaughtUp(files));
    OnAFullDisk([&] { EXPECT_TRUE(Save(kSecond)); });
    const int writes = files.writes;
    EXPECT_TRUE(Save(kFirst)) << "the file holds them";
    Look();
    clock.AdvanceMs(3'600'000);
    Look();
    saved.SaveLostWrite(files);
    ASSERT_TRUE(WriterCaughtUp(files));
    EXPECT_EQ(files.writes, writes);
    EXPECT_EQ(RecordData(kPath), kFirst);
}

} // namespace

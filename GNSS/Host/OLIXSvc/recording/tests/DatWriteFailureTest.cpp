// A ".dat" recording that meets a full disk (here a file-size limit) in the middle of a record: the
// record that failed is cut back out, so the file reads back whole, the failure is logged once, and
// the records queued once space returns are written and not reported failed.
#include "DatGoldenRecords.h"

#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/recording/DatLogger.h"
#include "Platform/PathMapper.h"
#include "support/FileSizeLimit.h"
#include "support/TempDataRoot.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

class DatWriteFailure : public testing::Test {
protected:
    void SetUp() override
    {
        m_file = static_cast<CDatLogger*>(m_manager->CreateFile(eFileDat));
        ASSERT_NE(m_file, nullptr);
        ASSERT_TRUE(m_file->OpenRecording(Folder(), "rec"));
    }
    void TearDown() override
    {
        if (m_manager)
            m_manager->ReleaseFile(m_file);
    }

    static const char* Folder() { return CConfigManager::GetInstance()->m_DatFileDir.Value(); }
    CDatRecordPool& Pool() { return static_cast<CDatRecordPool&>(m_file->Pool()); }

    // Queues `count` records of the golden set, from `first` on; false when one is refused.
    bool Queue(size_t first, size_t count)
    {
        const auto& golden = dattest::GoldenRecords();
        for (size_t i = first; i < first + count; ++i) {
            auto* record = static_cast<CDatRecord*>(Pool().TakeRecord());
            if (!record)
                return false;
            golden[i % golden.size()].Fill(*record);
            if (!m_file->WriteRecord(record))
                return false;
        }
        return true;
    }
    // Waits until the writer has given every record back: it has dealt with all that was queued.
    bool Drained() { return olixtest::WaitFor([&] { return Pool().FreeCount() == m_allFree; }); }

    olixtest::TempDataRoot m_root;
    LogCapture m_log;
    std::unique_ptr<CFileManager> m_manager = std::make_unique<CFileManager>();
    CDatLogger* m_file = nullptr;
    size_t m_allFree = 0;
};

TEST_F(DatWriteFailure, TheFileReadsBackWholeAndLaterRecordsAreWritten)
{
    m_allFree = Pool().FreeCount();
    const size_t golden = dattest::GoldenRecords().size();
    ASSERT_TRUE(Queue(0, golden));
    ASSERT_TRUE(Drained());
    const fs::path path = plat::MapPath(std::string(Folder()) + "\\rec.dat").value_or(fs::path());
    const auto before = fs::file_size(path);
    {
        // Every record now goes in by 7 bytes and fails: three records lost on a full disk.
        olixtest::FileSizeLimit full(before + 7);
        ASSERT_TRUE(full.IsSet());
        ASSERT_TRUE(Queue(0, 3));
        ASSERT_TRUE(Drained());
        EXPECT_EQ(fs::file_size(path), before);
    }
    ASSERT_TRUE(Queue(0, golden));
    ASSERT_TRUE(Drained());
    m_manager->ReleaseFile(m_file);
    m_file = nullptr;
    m_manager.reset();

    EXPECT_EQ(m_log.Count(std::string("Error writing record to disk! ") + Folder() + "\\rec.dat"), 1u);
    const auto listing = dattest::RunCommand(std::string(OLIX_DAT_TOOL) + " " + path.string());
    ASSERT_FALSE(listing.lines.empty());
    EXPECT_EQ(listing.status, 0) << listing.lines.back();
    EXPECT_EQ(listing.lines.size(), 2 * golden + 1) << "every record written before and after, and the end line";
    std::vector<size_t> starts;
    const auto once = dattest::EncodeGoldenFile(starts);
    EXPECT_EQ(fs::file_size(path), 2 * once.size());
}

} // namespace

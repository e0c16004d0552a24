// The file writer and the file manager: full queue, empty pools, failed opens, slots and kinds.
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/FilePool.h"
#include "Platform/Intervals.h"

#include "HeldFile.h"
#include "LogCapture.h"
#include "LogTestSupport.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using logtest::AThreadWaitsInOpen;
using logtest::HeldFile;
using logtest::WaitFor;

TEST(FileWriter, FullQueueRefusesWithoutRecursionAndKeepsOrder)
{
    olixtest::TempDataRoot root;
    LogCapture capture;
    HeldFile held(root.Path(), "held.txt");
    auto manager = std::make_unique<CFileManager>();
    auto pool = std::make_unique<CRecordPool<CTextRecord, 400>>(ShortageReport::eBurst, "out of records");
    auto file = std::make_unique<CLogFile>(manager->FileWriter(), eFileTextWrite, "wb", "Log", ".txt", *pool, 1);
    ASSERT_TRUE(file->Open("\\", "held.txt"));
    // The log writes to the same writer, so the full-queue line meets the full queue again.
    CLogFile* main = manager->CreateFile(eFileTextWrite);
    ASSERT_TRUE(main->Open("\\", "main.txt"));
    CReporter::GetInstance()->SetMainLog(main);

    ASSERT_TRUE(file->WriteText("first\r\n")); // the writer takes it and blocks in the open
    ASSERT_TRUE(WaitFor(AThreadWaitsInOpen));
    size_t queued = 0;
    while (file->WriteText(("line " + std::to_string(queued) + "\r\n").c_str()))
        ++queued;
    // 352 commands fit behind the record the writer holds; a log line of the writer's own start
    // may take one of them.
    EXPECT_TRUE(queued == 352 || queued == 351) << queued;
    size_t freeBefore = pool->FreeCount();
    EXPECT_FALSE(file->WriteText("refused\r\n"));
    EXPECT_EQ(pool->FreeCount(), freeBefore);
    EXPECT_GE(capture.Count("CFileLogger::WriteRecord() -> m_RecordQueue full (Record Type: Text)!"), 2u);

    CReporter::GetInstance()->SetMainLog(nullptr);
    held.Release();
    manager->ReleaseFile(main);
    file->Close();
    manager.reset();
    auto lines = logtest::CrLfLines(held.Text());
    ASSERT_EQ(lines.size(), 1 + queued);
    EXPECT_EQ(lines[0], "first");
    for (size_t i = 0; i < queued; ++i)
        ASSERT_EQ(lines[i + 1], "line " + std::to_string(i));
    EXPECT_EQ(pool->FreeCount(), 400u);
}

TEST(FileWriter, EmptyTextPoolReportsOnceWithoutRecursion)
{
    olixtest::TempDataRoot root;
    LogCapture capture;
    HeldFile held(root.Path(), "held.txt");
    auto manager = std::make_unique<CFileManager>();
    CLogFile* file = manager->CreateFile(eFileTextWrite);
    ASSERT_TRUE(file->Open("\\", "held.txt"));
    CReporter::GetInstance()->SetMainLog(file); // the shortage line needs the pool that is empty
    auto& pool = manager->GetTextPool();
    int written = 0;
    while (file->WriteText("x\r\n"))
        ++written;
    EXPECT_GE(written, 120); // a few may carry the log's own lines to the same file
    EXPECT_FALSE(file->WriteText("y\r\n"));
    EXPECT_EQ(capture.Count("Error retrieving log record!"), 1u);

    CReporter::GetInstance()->SetMainLog(nullptr);
    held.Release();
    ASSERT_TRUE(WaitFor([&] { return pool.FreeCount() == 128; }));
    plat::SetIntervalMs("RequestBurstQuiet", 0); // the shortage above is over
    EXPECT_TRUE(file->WriteText("again\r\n"));  // and the next one is a burst of its own
    ASSERT_TRUE(WaitFor([&] { return pool.FreeCount() == 128; }));
    std::vector<CTextRecord*> taken;
    while (CTextRecord* r = pool.Take())
        taken.push_back(r);
    EXPECT_EQ(capture.Count("Error retrieving log record!"), 2u);
    plat::ClearIntervals();
    for (CTextRecord* r : taken)
        r->Release();
    manager.reset();
    EXPECT_NE(held.Text().find("again\r\n"), std::string::npos);
}

// Every plain file of the process-wide pool held open, as busy writers would hold them.
class BusyFilePool {
public:
    BusyFilePool()
    {
        for (int i = 0; i < CFilePool::kPlainFiles; ++i)
            m_files.push_back(CFilePool::GetInstance().OpenPlainFile(("\\busy" + std::to_string(i)).c_str(), "wb"));
        EXPECT_EQ(CFilePool::GetInstance().OpenPlainFile("\\one-more", "wb"), nullptr);
    }
    ~BusyFilePool() { Release(); }
    void Release()
    {
        for (CFileObject* file : m_files)
            if (file)
                file->Close();
        m_files.clear();
    }

private:
    std::vector<CFileObject*> m_files;
};

TEST(FileWriter, FailedOpenKeepsTheSlotAndTheNextWriteOpensAgain)
{
    olixtest::TempDataRoot root;
    LogCapture capture;
    auto manager = std::make_unique<CFileManager>();
    CLogFile* file = manager->CreateFile(eFileTextWrite);
    ASSERT_TRUE(file->Open("\\", "x.txt"));
    auto& pool = manager->GetTextPool();

    BusyFilePool busy;
    ASSERT_TRUE(file->WriteText("lost\r\n"));
    ASSERT_TRUE(WaitFor([&] { return capture.Count("Error writing record to disk! \\\\x.txt") == 1; }));
    EXPECT_EQ(capture.Count("CFileLogger - can't open file \\\\x.txt"), 1u);
    // While the open keeps failing it is reported once; the records go back all the same.
    ASSERT_TRUE(file->WriteText("lost too\r\n"));
    ASSERT_TRUE(WaitFor([&] { return pool.FreeCount() == pool.Size(); }));
    EXPECT_EQ(capture.Count("Error writing record to disk! \\\\x.txt"), 1u);

    // The slot is still the file's: another file gets another one.
    CLogFile* other = manager->CreateFile(eFileTextWrite);
    ASSERT_TRUE(other->Open("\\", "other.txt"));
    EXPECT_NE(other->Slot(), file->Slot());

    busy.Release();
    EXPECT_TRUE(file->WriteText("kept\r\n"));
    EXPECT_TRUE(other->WriteText("mine\r\n"));
    manager.reset();
    EXPECT_EQ(logtest::ReadFile(root.Path() / "x.txt"), "kept\r\n");
    EXPECT_EQ(logtest::ReadFile(root.Path() / "other.txt"), "mine\r\n");
    EXPECT_EQ(capture.Count("CFileLogger: opened file \\\\x.txt"), 1u);
}

// "folder\name" fills the path at 259 characters (the terminator makes the capacity); one more is
// refused, since a cut path would name another file.
TEST(FileWriter, APathOfTheFullCapacityIsWrittenAndOneCharacterMoreIsRefused)
{
    olixtest::TempDataRoot root;
    auto manager = std::make_unique<CFileManager>();
    const std::string folder = "\\Folder";
    const std::string longest(CFileLogger::kPathCapacity - 1 - folder.size() - 1, 'n');
    CLogFile* file = manager->CreateFile(5);
    ASSERT_TRUE(file->Open(folder.c_str(), longest.c_str()));
    EXPECT_TRUE(file->WriteText("fits\r\n"));
    EXPECT_FALSE(manager->CreateFile(5)->Open(folder.c_str(), (longest + "n").c_str()));
    manager.reset();
    EXPECT_EQ(logtest::ReadFile(root.Path() / "Folder" / longest), "fits\r\n");
}

TEST(FileWriter, CloseOfNeverWrittenFileFreesSlotQuietly)
{
    olixtest::TempDataRoot root;
    auto manager = std::make_unique<CFileManager>();
    CLogFile* file = manager->CreateFile(eFileTextWrite);
    ASSERT_TRUE(file->Open("\\", "never.txt"));
    int32_t slot = file->Slot();
    LogCapture capture;
    file->Close();
    CLogFile* next = manager->CreateFile(eFileTextWrite);
    ASSERT_TRUE(WaitFor([&] {
        next->Close();
        return next->Open("\\", "next.txt") && next->Slot() == slot;
    }));
    manager.reset();
    EXPECT_FALSE(fs::exists(root.Path() / "never.txt"));
    EXPECT_EQ(capture.Count("CFileLogger::CloseFile() -> \\\\never.txt"), 0u);
}

TEST(FileManager, KindsAndTheirObjects)
{
    olixtest::TempDataRoot root;
    auto manager = std::make_unique<CFileManager>();
    struct Kind {
        uint32_t kind;
        const char* mode;
        const char* name; // made from the GPS time: prefix and extension
    };
    for (const Kind& k : {Kind{eFileTextRead, "rt", "Log_0_0.txt"}, Kind{eFileTextWrite, "wb", "Log_0_0.txt"},
                          Kind{eFileBinaryRead, "rb", "Bin_0_0bin"}, Kind{eFileBinaryWrite, "wb", "Bin_0_0.bin"},
                          Kind{eFileErrorText, "wb", "Log_0_0.txt"}}) {
        CLogFile* file = manager->CreateFile(k.kind);
        ASSERT_NE(file, nullptr) << k.kind;
        EXPECT_STREQ(file->Mode(), k.mode);
        file->MakeFileName("", "");
        EXPECT_EQ(file->Kind(), k.kind);
        manager->ReleaseFile(file);
    }
    for (uint32_t kind : {0u, 1u, 2u, 3u, 9u})
        EXPECT_EQ(manager->CreateFile(kind), nullptr) << kind; // the plugged kinds are not plugged in here
    EXPECT_EQ(manager->ReleaseFile(nullptr), 1);
}

TEST(FileManager, ThirtyThirdFileIsRefused)
{
    olixtest::TempDataRoot root;
    LogCapture capture;
    auto manager = std::make_unique<CFileManager>();
    std::vector<CLogFile*> files;
    for (int i = 0; i < 32; ++i)
        files.push_back(manager->CreateFile(eFileBinaryWrite));
    EXPECT_EQ(manager->CreateFile(eFileBinaryWrite), nullptr);
    EXPECT_EQ(capture.Count("CFileManager::CreateFile() -> Exceeded MAX FILES!"), 1u);
    manager->ReleaseFile(files[5]);
    EXPECT_NE(manager->CreateFile(eFileBinaryWrite), nullptr);
}

TEST(FileManager, ThirtyThirdRegistrationIsRefused)
{
    olixtest::TempDataRoot root;
    LogCapture capture;
    auto manager = std::make_unique<CFileManager>();
    auto pool = std::make_unique<CRecordPool<CTextRecord, 4>>(ShortageReport::eSilent, "");
    std::vector<std::unique_ptr<CLogFile>> files;
    for (int i = 0; i < 33; ++i) {
        files.push_back(std::make_unique<CLogFile>(manager->FileWriter(), eFileTextWrite, "wb", "Log", ".txt", *pool, 1));
        EXPECT_EQ(files.back()->Open("\\", std::string("f").append(std::to_string(i)).c_str()), i < 32);
    }
    EXPECT_EQ(capture.Count("RegisterFile() -> exceeded max number of files!"), 1u);
    EXPECT_FALSE(files.back()->WriteText("nowhere\r\n"));
    EXPECT_EQ(pool->FreeCount(), 4u);
    manager->CloseAll();
}

// Whether the thread `tid` of this process sleeps in a futex wait (a condition or a lock).
bool SleepsInAFutexWait(pid_t tid)
{
    const fs::path task = fs::path("/proc/self/task") / std::to_string(tid);
    std::ifstream syscall(task / "syscall");
    long number = -1;
    if (!(syscall >> number) || number != SYS_futex)
        return false;
    std::ifstream statFile(task / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S';
}

// Files written once and closed at once (saved receiver state) can take every slot while their
// closes still wait in the queue: a registration then waits for the closes instead of failing.
TEST(FileManager, ARegistrationWaitsForQueuedClosesWhenEverySlotIsTaken)
{
    olixtest::TempDataRoot root;
    LogCapture capture;
    HeldFile held(root.Path(), "held.txt");
    auto manager = std::make_unique<CFileManager>();
    auto pool = std::make_unique<CRecordPool<CTextRecord, 40>>(ShortageReport::eSilent, "");
    std::vector<std::unique_ptr<CLogFile>> files;
    for (int i = 0; i < CFileLogger::kMaxFiles; ++i)
        files.push_back(std::make_unique<CLogFile>(manager->FileWriter(), eFileTextWrite, "wb", "Log", ".txt", *pool, 1));
    ASSERT_TRUE(files[0]->Open("\\", "held.txt"));
    ASSERT_TRUE(files[0]->WriteText("first\r\n")); // the writer blocks opening it
    ASSERT_TRUE(WaitFor(AThreadWaitsInOpen));
    for (int i = 1; i < CFileLogger::kMaxFiles; ++i) {
        ASSERT_TRUE(files[i]->Open("\\", std::string("f").append(std::to_string(i)).c_str()));
        ASSERT_TRUE(files[i]->WriteText("once\r\n"));
        files[i]->Close(); // queued behind the held write
    }

    CLogFile extra(manager->FileWriter(), eFileTextWrite, "wb", "Log", ".txt", *pool, 1);
    std::atomic<pid_t> registrar{0};
    bool registered = false;
    std::thread opener([&] {
        registrar = static_cast<pid_t>(::syscall(SYS_gettid));
        registered = extra.Open("\\", "extra.txt");
    });
    EXPECT_TRUE(WaitFor([&] { return registrar != 0 && SleepsInAFutexWait(registrar); }));
    held.Release();
    opener.join();
    EXPECT_TRUE(registered);
    EXPECT_EQ(capture.Count("RegisterFile() -> exceeded max number of files!"), 0u);
    extra.Close();
    files[0]->Close();
    manager.reset();
    EXPECT_EQ(held.Text(), "first\r\n");
    EXPECT_TRUE(fs::exists(root.Path() / "f31"));
}

// Kinds 1 to 3 come from other subsystems through the plug-in seam, each with its own pool.
struct FrameRecord : CTextRecord {};
class TestFrameKind : public CRecordFileKind {
public:
    CLogFile* MakeFile(CFileManager& manager) override
    {
        return new CLogFile(manager.FileWriter(), eFileModuleFramesWrite, "wb", "OLIX", ".olx", m_pool, 0);
    }
    CRecordPool<CTextRecord, 35> m_pool{ShortageReport::eSilent, ""};
};

// The frame kind plugged in while it lives.
struct PluggedFrameKind {
    PluggedFrameKind()
    {
        CFileManager::RegisterRecordFileKind(eFileModuleFramesWrite,
                                             [] { return std::unique_ptr<CRecordFileKind>(new TestFrameKind); });
    }
    ~PluggedFrameKind() { CFileManager::RegisterRecordFileKind(eFileModuleFramesWrite, nullptr); }
};

TEST(FileManager, PluggedKindWritesThroughTheWriter)
{
    olixtest::TempDataRoot root;
    PluggedFrameKind plugged;
    auto manager = std::make_unique<CFileManager>();
    CLogFile* file = manager->CreateFile(eFileModuleFramesWrite);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Open("\\", nullptr));
    EXPECT_STREQ(file->FileName(), "OLIX_0_0.olx");
    CLogRecord* record = file->Pool().TakeRecord();
    ASSERT_NE(record, nullptr);
    static_cast<CTextRecord*>(record)->SetText("frame");
    EXPECT_TRUE(file->WriteRecord(record));
    manager.reset();
    EXPECT_EQ(logtest::ReadFile(root.Path() / "OLIX_0_0.olx"), "frame");
}

TEST(FileManager, RecordsLeftInTheQueueGoBackToLivePools)
{
    olixtest::TempDataRoot root;
    PluggedFrameKind plugged;
    auto manager = std::make_unique<CFileManager>();
    CLogFile* file = manager->CreateFile(eFileModuleFramesWrite);
    ASSERT_TRUE(file->Open("\\", nullptr));
    manager->FileWriter().Quit();
    // Queued behind the quit: never written, still taken when the manager goes.
    EXPECT_TRUE(file->WriteRecord(file->Pool().TakeRecord()));
    manager.reset();
}

TEST(FileManager, TheWriterEndsOnceAtEachTeardown)
{
    olixtest::TempDataRoot root;
    for (bool closeFirst : {false, true}) {
        LogCapture capture;
        auto manager = std::make_unique<CFileManager>();
        if (closeFirst)
            manager->CloseAll();
        manager.reset();
        EXPECT_EQ(capture.Count("Thread \"FileLogger\" exit suceeded."), 1u) << closeFirst;
    }
}

} // namespace

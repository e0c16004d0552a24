#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <filesystem>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

using olixtest::StoreFixture;

constexpr uint32_t kMissingSize = 0xFFFFFFFF;

bool WriteText(CFileObject* file, const std::string& text, uint32_t flags = 0)
{
    return file->Write(text.data(), static_cast<uint32_t>(text.size()), flags);
}

using StoreFile = StoreFixture;

TEST_F(StoreFile, ModeWOpensWithoutMakingAnythingUntilTheFirstWrite)
{
    CFileObject* file = OpenPooledFile("\\Log.txt", "w", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(fs::exists(Entry("Log.txt")));
    EXPECT_EQ(file->GetSize(), kMissingSize);
    EXPECT_TRUE(WriteText(file, "abc", kFileFlagPlainFileSystem)); // meant for the plain file system only
    EXPECT_FALSE(fs::exists(Entry("Log.txt")));

    ASSERT_TRUE(WriteText(file, "abc"));
    EXPECT_EQ(Content("Log.txt"), "abc");
    EXPECT_EQ(file->GetSize(), 3u);
    EXPECT_TRUE(file->Close());
    EXPECT_EQ(file->GetSize(), 0u);
    EXPECT_FALSE(WriteText(file, "x")); // closed
}

struct ModeCase {
    const char* mode;
    const char* expected;
};

void PrintTo(const ModeCase& c, std::ostream* out)
{
    *out << '"' << c.mode << '"';
}

class StoreFileModes : public StoreFixture, public ::testing::WithParamInterface<ModeCase> {};

// Unlike a plain file, a store file holds what the last write produced.
TEST_P(StoreFileModes, TwoWritesReplaceOrAppend)
{
    Put("data.bin", "old");
    CFileObject* file = OpenPooledFile("data.bin", GetParam().mode, 0);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(WriteText(file, "ab"));
    ASSERT_TRUE(WriteText(file, "cd"));
    EXPECT_EQ(Content("data.bin"), GetParam().expected);
    EXPECT_FALSE(Content("data.bin.old"));
    file->Close();
}

INSTANTIATE_TEST_SUITE_P(Modes, StoreFileModes,
                         ::testing::Values(ModeCase{"w", "cd"}, ModeCase{"wb", "cd"}, ModeCase{"w+", "cd"},
                                           ModeCase{"r+", "cd"}, ModeCase{"a", "oldabcd"},
                                           ModeCase{"ab", "oldabcd"}, ModeCase{"a+", "oldabcd"}));

// A state that the file "x", its temporary "x.tmp" and its previous copy "x.old" can be left in (a
// replace cut short, or a failed step); null where a file is missing.
struct Leftovers {
    const char* file;
    const char* temporary;
    const char* previous;

    // Each file's name and content.
    std::array<std::pair<const char*, const char*>, 3> Files() const
    {
        return {{{"x", file}, {"x.tmp", temporary}, {"x.old", previous}}};
    }
};

void PrintTo(const Leftovers& left, std::ostream* out)
{
    for (auto [name, content] : left.Files())
        *out << name << '=' << (content ? content : "-") << ' ';
}

// A store holding the leftovers of the case it runs.
template <class Case>
class StoreFileLeftovers : public StoreFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        for (auto [name, content] : this->GetParam().left.Files()) {
            if (content)
                Put(name, content);
        }
    }
};

// What one "a" write of "N" makes of each state.
struct RecoveryCase {
    Leftovers left;
    const char* expectedFile;
    const char* expectedTemporary;
};

void PrintTo(const RecoveryCase& c, std::ostream* out) { PrintTo(c.left, out); }

using StoreFileRecovery = StoreFileLeftovers<RecoveryCase>;

TEST_P(StoreFileRecovery, NextWriteFinishesTheInterruptedReplaceFirst)
{
    const RecoveryCase& c = GetParam();
    CFileObject* file = OpenPooledFile("x", "a", 0);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(WriteText(file, "N"));
    EXPECT_EQ(Content("x"), c.expectedFile);
    EXPECT_EQ(Content("x.tmp"), c.expectedTemporary ? std::optional<std::string>(c.expectedTemporary) : std::nullopt);
    EXPECT_FALSE(Content("x.old"));
    file->Close();
}

INSTANTIATE_TEST_SUITE_P(
    States, StoreFileRecovery,
    ::testing::Values(RecoveryCase{{nullptr, nullptr, nullptr}, "N", nullptr},
                      RecoveryCase{{"A", nullptr, nullptr}, "AN", "A"},
                      RecoveryCase{{nullptr, "T", nullptr}, "N", nullptr},
                      RecoveryCase{{"A", "T", nullptr}, "AN", "A"},
                      // only the previous copy is left: it is the last content, and is kept
                      RecoveryCase{{nullptr, nullptr, "O"}, "ON", "O"},
                      // cut after the new content went in, before the previous copy became the temporary
                      RecoveryCase{{"AB", nullptr, "A"}, "ABN", "AB"},
                      // cut between moving the file aside and putting the temporary in its place
                      RecoveryCase{{nullptr, "AB", "A"}, "ABN", "AB"},
                      // cut before the file was moved aside: the previous copy is stale
                      RecoveryCase{{"A", "AB", "O"}, "AN", "A"}));

// What an open for reading finds in each state a replace can be cut in: the file's content as the
// next write would have recovered it, never nothing while a whole copy is there.
struct ReadRecoveryCase {
    Leftovers left;
    const char* read; // null: the file does not open
};

void PrintTo(const ReadRecoveryCase& c, std::ostream* out) { PrintTo(c.left, out); }

using StoreFileReadRecovery = StoreFileLeftovers<ReadRecoveryCase>;

TEST_P(StoreFileReadRecovery, ReadingFinishesTheInterruptedReplaceFirst)
{
    const ReadRecoveryCase& c = GetParam();
    CFileObject* file = OpenPooledFile("x", "rb", 0);
    ASSERT_EQ(file != nullptr, c.read != nullptr);
    if (!file)
        return;
    char buffer[16] = {};
    const int32_t got = file->Read(buffer, sizeof buffer, 0);
    EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), c.read);
    file->Close();
}

INSTANTIATE_TEST_SUITE_P(
    States, StoreFileReadRecovery,
    ::testing::Values(ReadRecoveryCase{{nullptr, nullptr, nullptr}, nullptr},
                      ReadRecoveryCase{{"A", nullptr, nullptr}, "A"},
                      // a first write cut before its rename: there was no file yet
                      ReadRecoveryCase{{nullptr, "T", nullptr}, nullptr},
                      ReadRecoveryCase{{nullptr, nullptr, "O"}, "O"},
                      ReadRecoveryCase{{"AB", nullptr, "A"}, "AB"},
                      // cut between moving the file aside and putting the new content in its place
                      ReadRecoveryCase{{nullptr, "AB", "A"}, "AB"},
                      ReadRecoveryCase{{"A", "AB", "O"}, "A"}));

TEST_F(StoreFile, ReadsOnFromThePositionAndSeesTheEnd)
{
    EXPECT_EQ(OpenPooledFile("hello.txt", "r", 0), nullptr);
    Put("hello.txt", "hello");
    CFileObject* file = OpenPooledFile("hello.txt", "rb", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetSize(), 5u);
    char buffer[4];
    EXPECT_EQ(file->Read(buffer, 3, kFileFlagPlainFileSystem), 0); // not for the store
    EXPECT_EQ(file->Read(buffer, 3, 0), 3);
    EXPECT_EQ(std::string(buffer, 3), "hel");
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(file->Read(buffer, 4, 0), 2); // short: only what is there counts, the rest reads as zeros
    EXPECT_EQ(std::string(buffer, 4), std::string("lo\0\0", 4));
    EXPECT_EQ(file->Read(buffer, 4, 0), 0);

    file->Close();
    EXPECT_EQ(file->Read(buffer, 4, 0), 0);
    ASSERT_EQ(OpenPooledFile("hello.txt", "r", 0), file); // a new open reads from the start
    EXPECT_EQ(file->Read(buffer, 1, 0), 1);
    EXPECT_EQ(buffer[0], 'h');
    file->Close();
}

// A store path must fit a request (259 characters) with ".tmp" behind it, so a file's path and mode
// are kept in 256 characters each, the terminator included. Longer texts are refused, never cut.
TEST_F(StoreFile, RefusesTextsLongerThanItsFieldsAndNeverCutsThem)
{
    const std::string folder(120, 'F');
    ASSERT_TRUE(CreateFolder(folder.c_str(), 0));
    const std::string longest = folder + "\\" + std::string(134, 'n'); // 255 characters
    CFileObject* file = OpenPooledFile(longest.c_str(), "w", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(WriteText(file, "fits"));
    file->Close();
    EXPECT_EQ(Content(folder + "/" + std::string(134, 'n')), "fits");

    EXPECT_EQ(OpenPooledFile((longest + "n").c_str(), "w", 0), nullptr);
    EXPECT_EQ(OpenPooledFile("short", std::string("w").append(255, 'b').c_str(), 0), nullptr);
    ASSERT_NE(file = OpenPooledFile("short", std::string("w").append(254, 'b').c_str(), 0), nullptr);
    file->Close();

    const std::string request = folder + "\\" + std::string(138, 'c'); // 259 characters: a request's most
    EXPECT_FALSE(CreateFolder((request + "c").c_str(), 0));
    for (const auto& entry : fs::directory_iterator(Entry(folder)))
        EXPECT_EQ(entry.path().filename(), std::string(134, 'n')); // nothing made under a cut name
    EXPECT_TRUE(CreateFolder(request.c_str(), 0));
    EXPECT_TRUE(FileExists(request.c_str(), 0));
    EXPECT_FALSE(FileExists((request + "c").c_str(), 0));
    EXPECT_FALSE(DeleteFolder((request + "c").c_str(), 0));
    EXPECT_TRUE(FileExists(request.c_str(), 0));
    EXPECT_TRUE(DeleteFolder(request.c_str(), 0));
    Put(request.substr(0, 120) + "/" + std::string(134, 'r'), "r");
    EXPECT_FALSE(RemoveFile((folder + "\\" + std::string(139, 'r')).c_str(), 0)); // 260 characters
    EXPECT_TRUE(fs::exists(Entry(folder + "/" + std::string(134, 'r'))));
}

TEST_F(StoreFile, PathFunctionsWorkOnTheStoreUnlessFlagBit0KeepsThemPlain)
{
    EXPECT_FALSE(FileExists("\\Windows\\OLIXData", 0));
    ASSERT_TRUE(CreateFolder("\\Windows\\OLIXData\\RxState", 0));
    EXPECT_TRUE(fs::is_directory(Entry("Windows/OLIXData/RxState")));
    EXPECT_TRUE(FileExists("\\windows\\olixdata", 0)); // a folder exists too
    Put("Windows/OLIXData/RxState/Fix", "f");
    ASSERT_TRUE(CreateFolder("\\Windows\\OLIXData\\RxState\\Sub", 0));
    Put("Windows/OLIXData/RxState/Sub/Almanac", "a");
    EXPECT_TRUE(FileExists("\\Windows\\OLIXData\\RxState\\Fix", 0));
    EXPECT_FALSE(FileExists("\\Windows\\OLIXData\\RxState\\Missing", 0));

    EXPECT_TRUE(RemoveFile("\\Windows\\OLIXData\\RxState\\Fix", 0));
    EXPECT_FALSE(FileExists("\\Windows\\OLIXData\\RxState\\Fix", 0));
    EXPECT_FALSE(RemoveFile("\\Windows\\OLIXData\\RxState\\Fix", 0));
    EXPECT_TRUE(DeleteFolder("\\Windows\\OLIXData\\RxState\\", 0));
    EXPECT_FALSE(fs::exists(Entry("Windows/OLIXData/RxState")));
    EXPECT_FALSE(DeleteFolder("\\Windows\\OLIXData\\RxState", 0));

    // Flag bit 0: the ordinary file system, the store untouched.
    ASSERT_TRUE(CreateFolder("\\Plain", kFileFlagPlainFileSystem));
    EXPECT_TRUE(fs::is_directory(m_root.Path() / "Plain"));
    EXPECT_FALSE(fs::exists(Entry("Plain")));
    EXPECT_FALSE(FileExists("\\Plain", 0));
    EXPECT_TRUE(FileExists("\\Plain", kFileFlagPlainFileSystem));
    CFileObject* file = OpenPooledFile("\\Plain\\log.txt", "w", kFileFlagPlainFileSystem);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(WriteText(file, "p"));
    file->Close();
    EXPECT_TRUE(fs::exists(m_root.Path() / "Plain" / "log.txt"));
    EXPECT_FALSE(FileExists("\\Plain\\log.txt", 0));
}

TEST_F(StoreFile, MakingThePoolClearsTheStoresLeftovers)
{
    Put("TmpFile", "t");
    Put("NewFile", "n");
    Put("Keep", "k");
    CFileObject* file = OpenPooledFile("Keep", "r", 0); // the pool's first use
    ASSERT_NE(file, nullptr);
    file->Close();
    EXPECT_FALSE(Content("TmpFile"));
    EXPECT_FALSE(Content("NewFile"));
    EXPECT_EQ(Content("Keep"), "k");
}

TEST(StoreFileDefault, TheServiceUsesTheOrdinaryFileSystem)
{
    olixtest::TempDataRoot root;
    EXPECT_FALSE(PlatformUsesPersistentStore());
    CFileObject* file = OpenPooledFile("\\log.txt", "w", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(WriteText(file, "a"));
    EXPECT_TRUE(WriteText(file, "b")); // a plain file appends whatever the mode
    file->Close();
    EXPECT_EQ(fs::file_size(root.Path() / "log.txt"), 2u);
    EXPECT_FALSE(fs::exists(plat::PersistentStoreFolder()));
}

} // namespace

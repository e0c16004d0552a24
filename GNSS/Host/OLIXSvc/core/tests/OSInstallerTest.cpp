// The installer on real files: sets transferred into "\OS_UPG_DIR\" with ".checksum" files made by
// sha1sum, installed into the virtual persistent store, whose "NEW" folder and image are then
// compared with the sources, by sha1sum again.
#include "Host/OLIXSvc/core/OSInstaller.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/tests/FileSetSupport.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Platform/PersistentStore.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;
using filesettest::RandomBytes;
using filesettest::Sha1Sum;

namespace {

std::string ReadAll(const fs::path& path)
{
    // The whole file is read as raw bytes; a file that cannot be opened reads as an empty string,
    // which is what the image checks compare against when no image was written.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    // Parent folders are made first, so names such as "sub/z.bin" can be written straight into an
    // empty transfer folder; an existing file is truncated.
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the caller hashes or installs the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every file below `folder` with its content, by "/"-separated relative name.
std::map<std::string, std::string> FilesBelow(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    // Without this check, the directory iterator would throw on a folder that does not exist. A
    // missing "NEW" therefore compares equal to an empty set, which is why the empty-set test also
    // checks is_directory.
    if (!fs::is_directory(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Only regular files are counted, so a subfolder such as "sub" adds no key of its own. On
        // this platform the relative name comes out "/"-separated, for example "sub/z.bin",
        // matching the expected maps.
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadAll(entry.path());
    }
    return files;
}

class OSInstallerTest : public testing::Test {
protected:
    // The installer is always asked for this folder by its service spelling, "\OS_UPG_DIR\" or a
    // variant of it.
    fs::path Transfer() const { return root.Path() / "OS_UPG_DIR"; }
    fs::path Installed() const { return plat::PersistentStoreFolder() / "NEW"; }

    // A file of the set with its ".checksum" as sha1sum makes it.
    void Put(const std::string& name, const std::string& bytes)
    {
        WriteAll(Transfer() / name, bytes);
        // The checksum is taken from the file as written on disk. Sha1Sum yields the digest alone,
        // so a newline is added, as sha1sum ends its line.
        WriteAll(Transfer() / (name + ".checksum"), Sha1Sum(Transfer() / name) + "\n");
    }
    // The list is put like any other file, with its own ".checksum"; the refused-list test writes
    // "files.lst" directly when it needs a list without one.
    void PutList(const std::string& list) { Put("files.lst", list); }

    // A set of two files installed and checked, as the state an installation starts from.
    void InstallFirstSet()
    {
        Put("a.bin", "first a");
        Put("b.bin", "first b");
        PutList("a.bin\nb.bin\n");
        ASSERT_TRUE(InstallOSUpdate("\\OS_UPG_DIR\\"));
        ASSERT_EQ(FilesBelow(Installed()), (std::map<std::string, std::string>{{"a.bin", "first a"}, {"b.bin", "first b"}}));
        // The transfer folder is emptied so the test's own files start from nothing, while "first
        // a" and "first b" stay installed as the baseline later checks compare against.
        fs::remove_all(Transfer());
    }

    olixtest::TempDataRoot root;
    LogCapture log;
};

TEST_F(OSInstallerTest, InstallsExactlyTheListedFilesWhateverTheFolderSpelling)
{
    // The three spellings cover a trailing separator, none, and lower case. Each must reach the
    // same transfer folder and give the same result.
    for (const char* folder : {"\\OS_UPG_DIR\\", "\\OS_UPG_DIR", "\\os_upg_dir\\"}) {
        SCOPED_TRACE(folder);
        // Store and image are cleared on each pass; otherwise the previous spelling's result would
        // already match and hide a failed installation.
        fs::remove_all(plat::PersistentStoreFolder());
        fs::remove(plat::PersistentStoreImage());
        const std::map<std::string, std::string> ordinary = {
            {"a.bin", std::string("\x01\x02\xFF", 3)},
            {"two blocks.bin", RandomBytes(131072, 1)}, // exactly two full blocks, then one of 0 bytes
            {"odd.bin", RandomBytes(70000, 2)},
            {"sub/z.bin", "in a folder"},
            {"lead.bin", "listed with a leading separator"},
            {"x.bootloader.bak", "an ordinary file despite the inner suffix"},
            {"empty.bin", ""},
        };
        for (const auto& [name, bytes] : ordinary)
            Put(name, bytes);
        // The ".bootloader" file is kept out of "ordinary" because it is expected to become the
        // image, not a file of "NEW".
        const std::string bootLoader = RandomBytes(5000, 3);
        Put("x.bootloader", bootLoader);
        Put("never.checksum", "a listed checksum file is never installed");
        // The list mixes CR LF, a leading tab, a backslash separator, a leading backslash and a
        // last line without a newline. The tab before "two blocks.bin" must be dropped while the
        // inner space is kept.
        PutList("a.bin\r\n\ttwo blocks.bin\nodd.bin\nsub\\z.bin\n\\lead.bin\nx.bootloader.bak\nempty.bin\n"
                "x.bootloader\nnever.checksum");

        // On failure, the number of logged messages is printed to help find the cause.
        ASSERT_TRUE(InstallOSUpdate(folder)) << log.Messages().size();
        EXPECT_EQ(FilesBelow(Installed()), ordinary);
        for (const auto& [name, bytes] : ordinary)
            EXPECT_EQ(Sha1Sum(Installed() / name), Sha1Sum(Transfer() / name)) << name;
        EXPECT_EQ(ReadAll(plat::PersistentStoreImage()), bootLoader);
        EXPECT_FALSE(fs::exists(plat::PersistentStoreFolder() / "TMP"));
        EXPECT_FALSE(fs::exists(plat::PersistentStoreFolder() / "OLD"));
    }
}

TEST_F(OSInstallerTest, ChecksumTextForms)
{
    struct Case {
        const char* name;
        std::string (*text)(const std::string& digest);
        bool installs;
    };
    // Each case turns the true digest of "a.bin" into checksum text and states whether the
    // installer must accept it.
    const Case cases[] = {
        {"lower case, CR LF", [](const std::string& d) { return d + "\r\n"; }, true},
        {"upper case, spaces and tabs inside", [](const std::string& d) {
             std::string upper;
             // A space and a tab go before every eighth digit. For a 40-digit digest, that is
             // before digits 0, 8, 16, 24 and 32: five insertions.
             for (size_t i = 0; i < d.size(); ++i)
                 upper += std::string(i % 8 == 0 ? " \t" : "") + char(std::toupper(static_cast<unsigned char>(d[i])));
             return upper;
         }, true},
        {"sha1sum's line for standard input", [](const std::string& d) { return d + "  -\n"; }, true},
        {"a name of hex letters after the digest", [](const std::string& d) { return d + "  ab.bin\n"; }, false},
        {"exactly 65536 bytes", [](const std::string& d) { return d + std::string(65536 - d.size(), ' '); }, true},
        {"65537 bytes", [](const std::string& d) { return d + std::string(65537 - d.size(), ' '); }, false},
        {"odd digit count", [](const std::string& d) { return d.substr(0, 39); }, false},
        {"a longer digest", [](const std::string& d) { return d + std::string(24, '0'); }, false},
        {"another digest", [](const std::string& d) { std::string other = d; other[0] = d[0] == '0' ? '1' : '0'; return other; }, false},
        {"no digits", [](const std::string&) { return std::string("\n"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the store is cleared between cases. The transfer folder's "a.bin", list and
        // checksum are all rewritten below.
        fs::remove_all(plat::PersistentStoreFolder());
        Put("a.bin", "payload");
        PutList("a.bin");
        // This replaces the well-formed checksum that Put has just written with the case's text.
        WriteAll(Transfer() / "a.bin.checksum", c.text(Sha1Sum(Transfer() / "a.bin")));
        EXPECT_EQ(InstallOSUpdate("\\OS_UPG_DIR\\"), c.installs);
        EXPECT_EQ(fs::exists(Installed() / "a.bin"), c.installs);
    }
}

TEST_F(OSInstallerTest, AListThatIsRefusedInstallsNothing)
{
    InstallFirstSet();
    const std::string image = "previous image";
    WriteAll(plat::PersistentStoreImage(), image);
    // "outside.bin" lies in the data root, above the transfer folder. It has a valid checksum, so
    // only leaving the folder can be the reason for refusal.
    WriteAll(root.Path() / "outside.bin", "outside the transfer folder");
    WriteAll(root.Path() / "outside.bin.checksum", Sha1Sum(root.Path() / "outside.bin"));
    struct Case {
        const char* name;
        std::string list;
        const char* logged;
    };
    const Case cases[] = {
        {"missing file", "a.bin\nmissing.bin\n", "entry missing or not matching its checksum: \"missing.bin\""},
        {"missing checksum", "a.bin\nunsummed.bin\n", "entry missing or not matching its checksum"},
        {"one bad checksum", "a.bin\nbad.bin\nx.bootloader\n", "entry missing or not matching its checksum: \"bad.bin\""},
        {"listed twice", "a.bin\nb.bin\na.bin\n", "entry listed twice: \"a.bin\""},
        {"listed twice in another case", "a.bin\nA.BIN\n", "entry listed twice"},
        {"listed twice, once with a separator", "a.bin\n\\a.bin\n", "entry listed twice"},
        {"parent folder", "a.bin\n..\\outside.bin\n", "leaves the folder"},
        {"parent folder inside", "a.bin\nsub\\..\\..\\outside.bin\n", "leaves the folder"},
        {"drive", "C:\\a.bin\n", "leaves the folder"},
        {"device", "COM1:\n", "leaves the folder"},
        {"reserved device name", "nul.bin\n", "leaves the folder"},
        {"network path", "\\\\host\\a.bin\n", "leaves the folder"},
        {"link leading out", "a.bin\nlink.bin\n", "entry missing or not matching its checksum: \"link.bin\""},
        {"hard link to a file outside", "a.bin\nhard.bin\n", "entry missing or not matching its checksum: \"hard.bin\""},
        {"name too long", "a.bin\n" + std::string(300, 'n') + "\n", "leaves the folder"},
        {"list without its checksum", "", "list does not match its checksum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The transfer folder is rebuilt for every case; create_symlink and create_hard_link throw
        // when their target name already exists.
        fs::remove_all(Transfer());
        Put("a.bin", "second a");
        Put("b.bin", "second b");
        Put("bad.bin", "bad");
        // These are 40 digits that do not match "bad", so only this entry fails its check.
        WriteAll(Transfer() / "bad.bin.checksum", "0123456789012345678901234567890123456789");
        WriteAll(Transfer() / "unsummed.bin", "no checksum");
        Put("x.bootloader", "new boot loader");
        // The link is relative to the transfer folder and resolves to the outside file. Its
        // checksum matches that file, yet the entry must be refused.
        fs::create_symlink("../outside.bin", Transfer() / "link.bin");
        WriteAll(Transfer() / "link.bin.checksum", Sha1Sum(root.Path() / "outside.bin"));
        // The hard link has the outside file's contents and a matching checksum, and it must still
        // be refused.
        fs::create_hard_link(root.Path() / "outside.bin", Transfer() / "hard.bin");
        WriteAll(Transfer() / "hard.bin.checksum", Sha1Sum(root.Path() / "outside.bin"));
        // An empty list in the case stands for "files.lst" written without its ".checksum".
        if (c.list.empty())
            WriteAll(Transfer() / "files.lst", "a.bin\n");
        else
            PutList(c.list);

        EXPECT_FALSE(InstallOSUpdate("\\OS_UPG_DIR\\"));
        EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
        // After every refusal, the first set, the previous image and the absence of "TMP" must all
        // hold.
        EXPECT_EQ(FilesBelow(Installed()), (std::map<std::string, std::string>{{"a.bin", "first a"}, {"b.bin", "first b"}}));
        EXPECT_EQ(ReadAll(plat::PersistentStoreImage()), image);
        EXPECT_FALSE(fs::exists(plat::PersistentStoreFolder() / "TMP"));
    }
}

// A process killed between the commit's two renames left the installed set as "OLD" and no "NEW".
// Every installation puts it back before its first check, so even one that is then refused leaves
// the set in place; a later installation replaces it as usual.
TEST_F(OSInstallerTest, AnInstallationFirstPutsBackTheSetAnInterruptedCommitMovedAside)
{
    InstallFirstSet();
    const fs::path store = plat::PersistentStoreFolder();
    // This recreates the interrupted commit: the set is moved aside as "OLD", and a staged "TMP"
    // is left behind.
    fs::rename(Installed(), store / "OLD");
    WriteAll(store / "TMP" / "a.bin", "staged, never committed");

    WriteAll(Transfer() / "files.lst", "a.bin\n"); // no checksum: refused at the first check
    EXPECT_FALSE(InstallOSUpdate("\\OS_UPG_DIR\\"));
    EXPECT_EQ(FilesBelow(Installed()), (std::map<std::string, std::string>{{"a.bin", "first a"}, {"b.bin", "first b"}}));
    EXPECT_FALSE(fs::exists(store / "OLD"));
    EXPECT_EQ(log.CountContaining("an interrupted installation left no \"NEW\""), 1u);

    // The set is moved aside again. The log keeps its messages across the test, so the restore
    // line is counted twice after this installation.
    fs::rename(Installed(), store / "OLD");
    Put("a.bin", "second a");
    PutList("a.bin\n");
    EXPECT_TRUE(InstallOSUpdate("\\OS_UPG_DIR\\"));
    EXPECT_EQ(FilesBelow(Installed()), (std::map<std::string, std::string>{{"a.bin", "second a"}}));
    EXPECT_FALSE(fs::exists(store / "OLD"));
    EXPECT_EQ(log.CountContaining("an interrupted installation left no \"NEW\""), 2u);
}

TEST_F(OSInstallerTest, AListOfChecksumFilesOnlyInstallsAnEmptySet)
{
    InstallFirstSet();
    Put("only.checksum", "x");
    PutList("only.checksum\n");
    EXPECT_TRUE(InstallOSUpdate("\\OS_UPG_DIR\\"));
    // An empty "NEW" folder is required, which tells an installed empty set apart from no set at
    // all.
    EXPECT_TRUE(fs::is_directory(Installed()));
    EXPECT_TRUE(FilesBelow(Installed()).empty());
}

// The store fills up while the second file is copied: the installed set and image stay as they were.
TEST_F(OSInstallerTest, AnInstallationInterruptedWhileCopyingLeavesThePreviousSet)
{
    InstallFirstSet();
    const std::string image = "previous image";
    WriteAll(plat::PersistentStoreImage(), image);
    Put("a.bin", "second a");
    Put("large.bin", RandomBytes(300000, 4));
    Put("x.bootloader", "new boot loader");
    // The boot loader and "a.bin" come before "large.bin", so they are handled before the limit is
    // hit. The image and the set must still stay as they were.
    PutList("x.bootloader\na.bin\nlarge.bin\n");

    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN); // a refused write fails instead of ending the process
    rlimit small = previous;
    // The 100000-byte file-size limit admits the small files but not the 300000-byte "large.bin".
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool installed = InstallOSUpdate("\\OS_UPG_DIR\\");
    // The limit is restored before the ignored signal's handler, and before any check that could
    // return early.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &previous), 0);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(installed);
    EXPECT_TRUE(log.Contains("entry could not be stored: \"large.bin\""));
    EXPECT_EQ(FilesBelow(Installed()), (std::map<std::string, std::string>{{"a.bin", "first a"}, {"b.bin", "first b"}}));
    EXPECT_EQ(ReadAll(plat::PersistentStoreImage()), image);

    // The next installation, with room again, replaces the set whole.
    EXPECT_TRUE(InstallOSUpdate("\\OS_UPG_DIR\\"));
    // Two files are expected, "a.bin" and "large.bin": the boot loader goes to the image, and the
    // first set's "b.bin" is gone.
    EXPECT_EQ(FilesBelow(Installed()).size(), 2u);
    EXPECT_EQ(ReadAll(Installed() / "a.bin"), "second a");
    EXPECT_EQ(ReadAll(plat::PersistentStoreImage()), "new boot loader");
}

// The platform manager's installation is this installer, and its line tells the outcome.
TEST_F(OSInstallerTest, ThePlatformManagerInstallsAndLogsTheOutcome)
{
    Put("a.bin", "a");
    PutList("a.bin\n");
    EXPECT_TRUE(CPellowHostManager::GetInstance()->UpgradeOS("\\OS_UPG_DIR\\"));
    EXPECT_EQ(log.Count("UpgradeOS() - return TRUE (GLE = 00000000)"), 1u);
    EXPECT_EQ(ReadAll(Installed() / "a.bin"), "a");

    // Forty zeros do not match the digest of "a", so the second upgrade must fail and log FALSE.
    WriteAll(Transfer() / "a.bin.checksum", std::string(40, '0'));
    EXPECT_FALSE(CPellowHostManager::GetInstance()->UpgradeOS("\\OS_UPG_DIR\\"));
    EXPECT_TRUE(log.Contains("UpgradeOS() - return FALSE (GLE = "));
    CPellowHostManager::DeleteInstance();
}

} // namespace

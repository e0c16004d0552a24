/*
 * Checks how the plat path functions turn backslash platform paths into host paths beneath a
 * temporary data root, and that none of them reach outside it. Each test makes its own
 * TempDataRoot and builds folders, files and symbolic links with std::filesystem. It then calls
 * MapPath, MapEntry, the stream openers and the folder, delete and rename helpers, and checks both
 * what they return and what is left on disk. Escape tests take a Listing of a sibling folder
 * before the calls and compare it afterwards, so any write, creation or removal outside the root
 * shows up as a changed set of names. The link tests run their calls inside
 * olixtest::ForEachResolver, so each expectation has to hold for every run of the lambda.
 */
#include "Platform/PathMapper.h"

#include "Confinement.h"
#include "Platform/ConfinedPaths.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Parent folders are made first because std::ofstream does not create them; the single byte "x"
// lets a later read through a link show which file it reached.
void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Collects the path of every entry below folder, relative to it, in a set so that order does not
// matter; a subfolder appears both by itself and as the prefix of its contents, e.g. "sub" and
// "sub/inner.bin". std::filesystem's recursive iterator does not descend into linked folders by
// default, and it throws if folder is missing.
std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// True when nothing could open the file or nothing opened it; closes what it opened.
bool Refused(std::string_view path, const char* mode)
{
    std::FILE* stream = plat::OpenStream(path, mode);
    if (stream)
        std::fclose(stream);
    return !stream;
}

// Gives a sibling of the root whose name is the root's name plus "-outside", e.g. /tmp/r1 becomes
// /tmp/r1-outside; because it is a sibling, a link target beginning with "../" from the root can
// reach it.
fs::path OutsideOf(const olixtest::TempDataRoot& root)
{
    return root.Path().parent_path() / (root.Path().filename().string() + "-outside");
}

// Folding happens only where a matching entry exists: "Windows" and "OLIXData" take the spelling
// on disk, while "SnState", "x" and "Config.txt" keep the caller's spelling. Trailing and doubled
// separators and "." are dropped, "/" is accepted, and a leading backslash is optional.
TEST(PathMapper, MapsUnderTheRootFoldingCaseOfWhatExists)
{
    olixtest::TempDataRoot root;
    // Only these two folders are created, so they are the only components whose case can be
    // folded.
    fs::create_directories(root.Path() / "Windows" / "OLIXData");
    struct Case {
        const char* platform;
        fs::path expected;
    } cases[] = {
        {"\\Windows\\OLIXData\\Config.txt", "Windows/OLIXData/Config.txt"},
        {"\\windows\\olixdata\\SnState\\", "Windows/OLIXData/SnState"},
        {"\\WINDOWS\\\\OLIXDATA\\.\\x", "Windows/OLIXData/x"},
        {"/windows/OLIXData", "Windows/OLIXData"},
        {"\\OS_UPG_DIR\\", "OS_UPG_DIR"},
        {"\\Trace.bin", "Trace.bin"},
        {"Trace.bin", "Trace.bin"},
    };
    // ASSERT_TRUE stops the test before an empty result would be dereferenced on the next line.
    for (const auto& c : cases) {
        auto mapped = plat::MapPath(c.platform);
        ASSERT_TRUE(mapped) << c.platform;
        EXPECT_EQ(*mapped, root.Path() / c.expected) << c.platform;
    }
    EXPECT_EQ(*plat::MapPath("\\"), root.Path()); // the root itself, as the receiver-state guard compares it
}

// On a case-sensitive file system these are two separate folders. "windows" matches one of them
// exactly. "WINDOWS" matches neither exactly, and 'W' (0x57) sorts before 'w' (0x77), so "Windows"
// is chosen.
TEST(PathMapper, PrefersTheExactSpellingWhenSeveralExist)
{
    olixtest::TempDataRoot root;
    fs::create_directories(root.Path() / "windows");
    fs::create_directories(root.Path() / "Windows");
    EXPECT_EQ(*plat::MapPath("\\windows\\a"), root.Path() / "windows" / "a");
    EXPECT_EQ(*plat::MapPath("\\WINDOWS\\a"), root.Path() / "Windows" / "a"); // first in name order
}

// The refused paths climb with "..", go through a link that points outside (also named in another
// case), and use a relative link that climbs two levels. A chain of an inside link followed by a
// climbing one is refused as well. So is a link whose absolute target lies inside the root.
TEST(PathMapper, RefusesEveryEscapeFromTheRoot)
{
    olixtest::TempDataRoot root;
    const fs::path outside = OutsideOf(root);
    fs::create_directories(outside);
    fs::create_directories(root.Path() / "inner" / "Windows");
    fs::create_symlink(outside, root.Path() / "out");
    // "../.." resolved from root/inner leads to the parent of the root, which is outside it.
    fs::create_symlink("../..", root.Path() / "inner" / "up");
    fs::create_symlink("inner", root.Path() / "in");
    fs::create_symlink(root.Path() / "inner", root.Path() / "absolute"); // inside, but named from "/"
    olixtest::ForEachResolver([&] {
        for (const char* path : {"\\..", "\\Windows\\..\\..\\etc\\passwd", "\\Windows\\..\\x", "..\\x",
                                 "\\inner\\Windows\\..\\..\\x", "\\out", "\\OUT\\file", "\\inner\\up\\x",
                                 "\\in\\up", "\\absolute\\file"}) {
            EXPECT_FALSE(plat::MapPath(path)) << path;
            EXPECT_FALSE(plat::CreateFolder(path)) << path;
        }
        // The string is built with an explicit length of 4 so that the zero byte stays part of it;
        // a plain literal would end at that byte.
        EXPECT_FALSE(plat::MapPath(std::string("\\a\0b", 4)));
        EXPECT_TRUE(plat::MapPath("\\in\\file")); // a link that stays inside is fine
        EXPECT_TRUE(plat::CreateFolder("\\in\\made"));
    });
    // Shows that CreateFolder through the inside link really made the folder at the link's target.
    EXPECT_TRUE(fs::is_directory(root.Path() / "inner" / "made"));
    // The refused CreateFolder calls must not have made anything in outside.
    EXPECT_TRUE(fs::is_empty(outside));
    // outside lies beside the root rather than in it, so the test removes it itself.
    fs::remove_all(outside);
}

// A link whose target does not exist yet leads out as surely as one whose target does: no operation
// reads, writes, makes, removes or renames anything through either.
TEST(PathMapper, NoOperationLeadsOutThroughALink)
{
    olixtest::TempDataRoot root;
    const fs::path outside = OutsideOf(root);
    Touch(outside / "canary");
    Touch(outside / "deep" / "file");
    fs::create_directories(outside / "empty");
    // The snapshot is taken before any link exists and is compared at the end of the test.
    const std::set<std::string> before = Listing(outside);
    fs::create_symlink(outside / "x", root.Path() / "dangling");
    // A relative link that climbs out of the root to a name that does not exist yet in outside.
    fs::create_symlink("../" + outside.filename().string() + "/y", root.Path() / "climbing");
    // The target outside/made does not exist, so CreateFolder would have to create it to get
    // through.
    fs::create_symlink(outside / "made", root.Path() / "folder");
    fs::create_symlink(outside, root.Path() / "out");
    // A real file inside the root, used as the rename source whose destinations must all be
    // refused.
    Touch(root.Path() / "mine");
    olixtest::ForEachResolver([&] {
        for (const char* path : {"\\dangling", "\\climbing", "\\out\\canary", "\\out\\new"}) {
            // The modes cover reading, truncating, appending, updating and binary read-write; "w",
            // "a" and "wb+" would create the missing targets behind the dangling links.
            for (const char* mode : {"r", "w", "a", "r+", "wb+"})
                EXPECT_TRUE(Refused(path, mode)) << path << " " << mode;
            EXPECT_FALSE(plat::MapPath(path)) << path;
            EXPECT_FALSE(plat::FileExists(path)) << path;
        }
        EXPECT_FALSE(plat::CreateFolder("\\folder"));
        EXPECT_FALSE(plat::CreateFolder("\\folder\\sub"));
        EXPECT_FALSE(plat::CreateFolder("\\out\\made"));
        EXPECT_FALSE(plat::FolderExists("\\out\\deep"));
        EXPECT_FALSE(plat::RemoveFile("\\out\\canary"));
        EXPECT_FALSE(plat::RemoveEmptyFolder("\\out\\empty"));
        EXPECT_FALSE(plat::DeleteFolderTree("\\out\\deep"));
        EXPECT_FALSE(plat::DeleteFilesInFolder("\\out"));
        EXPECT_FALSE(plat::DeleteFilesInFolder("\\out\\deep"));
        EXPECT_FALSE(plat::RenameFile("\\out\\canary", "\\taken"));
        EXPECT_FALSE(plat::RenameFile("\\mine", "\\out\\given"));
        EXPECT_FALSE(plat::RenameFile("\\mine", "\\dangling"));
    });
    // Any file read, made, removed or renamed through a link would change this set of names.
    EXPECT_EQ(Listing(outside), before);
    // The refused renames must leave the source where it was.
    EXPECT_TRUE(fs::exists(root.Path() / "mine"));
    fs::remove_all(outside);
}

// The entry itself is what a caller acts on (a link it replaces in one step): a link there is never
// followed, so it may name anything, while the folder holding it must still lie beneath the root.
TEST(PathMapper, AnEntryIsMappedWithoutFollowingIt)
{
    olixtest::TempDataRoot root;
    const fs::path outside = OutsideOf(root);
    fs::create_directories(root.Path() / "PC");
    // The link target need not exist: MapPath follows the link and refuses it, while MapEntry
    // returns the link's own path.
    fs::create_symlink("/dev/pts/987654", root.Path() / "PC" / "COM6");
    fs::create_symlink(outside, root.Path() / "out");
    EXPECT_FALSE(plat::MapPath("\\pc\\COM6"));
    EXPECT_EQ(plat::MapEntry("\\pc\\COM6"), root.Path() / "PC" / "COM6");
    // The entry itself does not have to exist; only the folder that holds it is resolved.
    EXPECT_EQ(plat::MapEntry("\\pc\\COM7"), root.Path() / "PC" / "COM7");
    EXPECT_FALSE(plat::MapEntry("\\out\\COM6"));
    EXPECT_FALSE(plat::MapEntry("\\pc\\..\\..\\COM6"));
}

// Writing a file through a link inside the folder would write the file the link names: a link as the
// last part of the name is refused for writing, and read as the file it names.
TEST(PathMapper, AFileInAFolderIsNeverWrittenThroughALink)
{
    olixtest::TempDataRoot root;
    Touch(root.Path() / "T" / "kept");
    // A relative link to a real file in the same folder, next to a dangling one whose target
    // "gone" does not exist.
    fs::create_symlink("kept", root.Path() / "T" / "alias");
    fs::create_symlink("gone", root.Path() / "T" / "dangling");
    olixtest::ForEachResolver([&] {
        for (const char* name : {"alias", "dangling"}) {
            // OpenStreamIn takes the folder and the file name separately; "wb" would truncate or
            // create the file the link names.
            std::FILE* stream = plat::OpenStreamIn("\\T\\", name, "wb");
            EXPECT_FALSE(stream) << name;
            if (stream)
                std::fclose(stream);
        }
        std::FILE* stream = plat::OpenStreamIn("\\T\\", "alias", "rb");
        ASSERT_TRUE(stream);
        EXPECT_EQ(std::fgetc(stream), 'x');
        std::fclose(stream);
    });
    std::ifstream kept(root.Path() / "T" / "kept");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "x");
    // The refused write did not create the dangling link's target.
    EXPECT_FALSE(fs::exists(root.Path() / "T" / "gone"));
    // Reading follows the last link, so the link and the real file (looked up as "KEPT" through
    // case folding) give the same file id.
    EXPECT_EQ(plat::FileIdIn("\\T\\", "alias"), plat::FileIdIn("\\T\\", "KEPT"));
    EXPECT_FALSE(plat::FileIdIn("\\T\\", "dangling"));
}

// A folder of the root traded for a link to outside over and over while files are written, folders
// made and trees deleted through it: whichever moment an operation meets, it acts inside the root.
TEST(PathMapper, ALinkSwappedInMidwayLeadsNowhere)
{
    olixtest::TempDataRoot root;
    const fs::path outside = OutsideOf(root);
    Touch(outside / "canary");
    const std::set<std::string> before = Listing(outside);
    // Arguments are the folder to trade, a spare name and the outside target; if the swapper fails
    // to start, the race below would prove nothing.
    olixtest::LinkSwapper swapper(root.Path() / "swap", root.Path() / "spare", outside);
    ASSERT_TRUE(swapper.Started());
    olixtest::ForEachResolver([&] {
        // Many rounds raise the chance that some call lands between a check and its use. Results
        // are ignored because each call may succeed or fail depending on the moment; only the
        // outside listing decides the test.
        for (int i = 0; i < 1000; ++i) {
            if (std::FILE* stream = plat::OpenStream("\\swap\\written", "w"))
                std::fclose(stream);
            (void)plat::CreateFolder("\\swap\\made\\deeper");
            (void)plat::DeleteFolderTree("\\swap\\made");
            (void)plat::DeleteFilesInFolder("\\swap");
            (void)plat::RemoveFile("\\swap\\canary");
        }
    });
    EXPECT_EQ(Listing(outside), before);
    fs::remove_all(outside);
}

TEST(PathMapper, FolderHelpersWorkOnPlatformPaths)
{
    olixtest::TempDataRoot root;
    EXPECT_TRUE(plat::CreateFolder("\\Windows\\OLIXData\\SnState\\"));
    EXPECT_TRUE(plat::CreateFolder("\\windows\\olixdata\\snstate")); // existing is fine
    EXPECT_TRUE(fs::is_directory(root.Path() / "Windows" / "OLIXData" / "SnState"));
    EXPECT_TRUE(plat::FolderExists("\\WINDOWS\\OLIXDATA"));
    Touch(root.Path() / "Windows" / "OLIXData" / "Config.txt");
    EXPECT_TRUE(plat::FileExists("\\windows\\olixdata\\config.TXT"));
    // A folder is not a file.
    EXPECT_FALSE(plat::FileExists("\\windows\\olixdata"));
    // The source is found through case folding, and the destination keeps the new spelling
    // "Old.txt".
    EXPECT_TRUE(plat::RenameFile("\\windows\\olixdata\\config.txt", "\\Windows\\OLIXData\\Old.txt"));
    EXPECT_FALSE(plat::RemoveFile("\\Windows\\OLIXData")); // never a folder
    // "old.txt" folds to the "Old.txt" made by the rename.
    EXPECT_TRUE(plat::RemoveFile("\\Windows\\OLIXData\\old.txt"));
    EXPECT_FALSE(plat::FileExists("\\Windows\\OLIXData\\Old.txt"));
    // OLIXData still holds SnState, so it is not empty.
    EXPECT_FALSE(plat::RemoveEmptyFolder("\\Windows\\OLIXData"));
    EXPECT_TRUE(plat::RemoveEmptyFolder("\\Windows\\OLIXData\\SnState"));

    // Append mode creates the missing file, placing it under the folders that exist after case
    // folding.
    std::FILE* stream = plat::OpenStream("\\windows\\olixdata\\Log.txt", "a");
    ASSERT_TRUE(stream);
    std::fputs("line", stream);
    std::fclose(stream);
    EXPECT_TRUE(plat::FileExists("\\Windows\\OLIXData\\log.txt"));
    EXPECT_FALSE(Refused("\\Windows\\OLIXData\\Log.txt", "r"));
    EXPECT_TRUE(Refused("\\Windows\\OLIXData\\Missing.txt", "r"));
}

TEST(PathMapper, DeleteFolderTreeNeverFollowsLinks)
{
    olixtest::TempDataRoot root;
    fs::path keep = root.Path() / "keep";
    Touch(keep / "precious.txt");
    fs::path tree = root.Path() / "Windows" / "OLIXData" / "RxState";
    Touch(tree / "a" / "b" / "file.bin");
    Touch(tree / "top.txt");
    // Links inside the tree point at keep, which lies outside the tree but inside the root.
    fs::create_symlink(keep, tree / "a" / "linkdir");
    fs::create_symlink(keep / "precious.txt", tree / "linkfile");
    fs::create_symlink(keep, root.Path() / "alias");

    EXPECT_FALSE(plat::DeleteFolderTree("\\alias")); // a folder that is a link is not emptied
    // The tree goes with its links, while the files they name stay.
    EXPECT_TRUE(plat::DeleteFolderTree("\\windows\\olixdata\\rxstate"));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(keep / "precious.txt"));
    EXPECT_FALSE(plat::DeleteFolderTree("\\")); // never the root itself
    EXPECT_FALSE(plat::DeleteFolderTree("\\missing"));
}

TEST(PathMapper, DeleteFilesInFolderKeepsSubfoldersAndNeverFollowsLinks)
{
    olixtest::TempDataRoot root;
    fs::path keep = root.Path() / "keep";
    Touch(keep / "precious.txt");
    fs::path folder = root.Path() / "Windows" / "OLIXData" / "SnState";
    Touch(folder / "maa_10.bin");
    Touch(folder / "notes.txt");
    Touch(folder / "sub" / "inner.bin");
    // Both links lie at the top level of the folder and point at keep.
    fs::create_symlink(keep, folder / "linkdir");
    fs::create_symlink(keep / "precious.txt", folder / "linkfile");
    fs::create_symlink(keep, root.Path() / "alias");

    EXPECT_FALSE(plat::DeleteFilesInFolder("\\alias")); // a folder that is a link is not emptied
    EXPECT_TRUE(plat::DeleteFilesInFolder("\\windows\\olixdata\\snstate\\"));
    // Files and links at the top level are gone, while sub and its contents stay.
    EXPECT_EQ(Listing(folder), (std::set<std::string>{"sub", "sub/inner.bin"}));
    // The link was removed as an entry; the file it named is still there.
    EXPECT_EQ(Listing(keep), (std::set<std::string>{"precious.txt"}));
    EXPECT_FALSE(plat::DeleteFilesInFolder("\\")); // never the root itself
    EXPECT_FALSE(plat::DeleteFilesInFolder("\\missing"));
}

} // namespace

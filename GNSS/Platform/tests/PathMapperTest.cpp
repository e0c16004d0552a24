#include "Platform/PathMapper.h"

#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

TEST(PathMapper, MapsUnderTheRootFoldingCaseOfWhatExists)
{
    olixtest::TempDataRoot root;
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
    for (const auto& c : cases) {
        auto mapped = plat::MapPath(c.platform);
        ASSERT_TRUE(mapped) << c.platform;
        EXPECT_EQ(*mapped, root.Path() / c.expected) << c.platform;
    }
}

TEST(PathMapper, PrefersTheExactSpellingWhenSeveralExist)
{
    olixtest::TempDataRoot root;
    fs::create_directories(root.Path() / "windows");
    fs::create_directories(root.Path() / "Windows");
    EXPECT_EQ(*plat::MapPath("\\windows\\a"), root.Path() / "windows" / "a");
    EXPECT_EQ(*plat::MapPath("\\WINDOWS\\a"), root.Path() / "Windows" / "a"); // first in name order
}

TEST(PathMapper, RefusesEveryEscapeFromTheRoot)
{
    olixtest::TempDataRoot root;
    fs::path outside = root.Path().parent_path() / (root.Path().filename().string() + "-outside");
    fs::create_directories(outside);
    fs::create_directories(root.Path() / "inner");
    fs::create_symlink(outside, root.Path() / "out");
    fs::create_symlink("../..", root.Path() / "inner" / "up");
    fs::create_symlink(root.Path() / "inner", root.Path() / "in");
    for (const char* path : {"\\..", "\\Windows\\..\\..\\etc\\passwd", "..\\x", "\\out", "\\OUT\\file",
                             "\\inner\\up\\x", "\\in\\up"}) {
        EXPECT_FALSE(plat::MapPath(path)) << path;
        EXPECT_FALSE(plat::CreateFolder(path)) << path;
    }
    EXPECT_FALSE(plat::MapPath(std::string("\\a\0b", 4)));
    EXPECT_TRUE(plat::MapPath("\\in\\file")); // a link that stays inside is fine
    EXPECT_TRUE(fs::is_empty(outside));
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
    EXPECT_FALSE(plat::FileExists("\\windows\\olixdata"));
    EXPECT_TRUE(plat::RenameFile("\\windows\\olixdata\\config.txt", "\\Windows\\OLIXData\\Old.txt"));
    EXPECT_FALSE(plat::RemoveFile("\\Windows\\OLIXData")); // never a folder
    EXPECT_TRUE(plat::RemoveFile("\\Windows\\OLIXData\\old.txt"));
    EXPECT_FALSE(plat::FileExists("\\Windows\\OLIXData\\Old.txt"));
    EXPECT_FALSE(plat::RemoveEmptyFolder("\\Windows\\OLIXData"));
    EXPECT_TRUE(plat::RemoveEmptyFolder("\\Windows\\OLIXData\\SnState"));
}

TEST(PathMapper, DeleteFolderTreeNeverFollowsLinks)
{
    olixtest::TempDataRoot root;
    fs::path keep = root.Path() / "keep";
    Touch(keep / "precious.txt");
    fs::path tree = root.Path() / "Windows" / "OLIXData" / "RxState";
    Touch(tree / "a" / "b" / "file.bin");
    Touch(tree / "top.txt");
    fs::create_symlink(keep, tree / "a" / "linkdir");
    fs::create_symlink(keep / "precious.txt", tree / "linkfile");
    fs::create_symlink(keep, root.Path() / "alias");

    EXPECT_FALSE(plat::DeleteFolderTree("\\alias")); // a folder that is a link is not emptied
    EXPECT_TRUE(plat::DeleteFolderTree("\\windows\\olixdata\\rxstate"));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(keep / "precious.txt"));
    EXPECT_FALSE(plat::DeleteFolderTree("\\")); // never the root itself
    EXPECT_FALSE(plat::DeleteFolderTree("\\missing"));
}

} // namespace

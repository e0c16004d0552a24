/*
 * Loads the test plugin by its host path, and through a platform-style DLL path from the data
 * root's Windows directory. It checks lookups of exports, moving a Library, and failed loads.
 */
#include "Platform/Library.h"

#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(Library, LoadsByHostPathAndFindsExportsByName)
{
    plat::Library library;
    ASSERT_TRUE(library.Load(OLIX_TEST_PLUGIN)) << library.Error();
    auto* answer = library.Find<int(int)>("OlixTestAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(20), 41);
    EXPECT_EQ(library.Symbol("KRV_Init"), nullptr);
    plat::Library moved = std::move(library);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_TRUE(moved.IsLoaded());
}

TEST(Library, APlatformDllNameFindsItsSharedObject)
{
    olixtest::TempDataRoot root;
    fs::create_directories(root.Path() / "Windows");
    fs::copy_file(OLIX_TEST_PLUGIN, root.Path() / "Windows" / "libPlugin.so");
    plat::Library library;
    // The backslash path with .dll and a lowercase directory name finds the Windows/libPlugin.so
    // copied above.
    ASSERT_TRUE(library.Load("\\windows\\Plugin.dll")) << library.Error();
    EXPECT_NE(library.Symbol("OlixTestAnswer"), nullptr);

    // A failed load leaves nothing loaded and an error message, even after an earlier successful
    // load.
    EXPECT_FALSE(library.Load("\\Windows\\Missing.dll"));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(library.Error().empty());
    EXPECT_FALSE(library.Load("\\..\\escape.dll"));
}

} // namespace

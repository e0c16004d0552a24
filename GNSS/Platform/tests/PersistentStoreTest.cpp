/*
 * Drives the persistent-store request path. Tests fill a PersistentStoreRequest with an operation
 * code, UTF-16 paths, an offset and a count, and pass it to CallPersistentStore, or as raw bytes
 * to KernelIoControl. They then check the return value and the files left under
 * PersistentStoreFolder(). The fixture holds a fresh TempDataRoot for each test. Entry turns a
 * store name into its host path so results can be read back with Slurp. Store names are matched
 * without regard to case, and the escape and race tests build links with std::filesystem and then
 * check that files outside the store keep their contents.
 */
#include "Platform/KernelIoControl.h"
#include "Platform/PersistentStore.h"
#include "support/TempDataRoot.h"

#include "Confinement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace plat;

// Binary mode keeps zero bytes intact. A missing file yields an empty string, because the stream
// fails to open and the two iterators compare equal at once.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode, truncating: the file holds exactly bytes afterwards.
void Spill(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The request is value-initialised, so the path units after the copied text are zero and end the
// path; the same holds for newPath.
PersistentStoreRequest Request(uint32_t operation, std::u16string_view path = u"", std::u16string_view newPath = u"")
{
    PersistentStoreRequest request{};
    request.operation = operation;
    std::copy(path.begin(), path.end(), request.path);
    std::copy(newPath.begin(), newPath.end(), request.newPath);
    return request;
}

// The data goes in as the input pointer with no output buffer; count comes from bytes.size(), so
// an empty string asks for a write of 0 bytes.
bool Write(std::u16string_view path, const std::string& bytes, uint32_t offset = 0)
{
    auto request = Request(eStoreWrite, path);
    request.offset = offset;
    request.count = static_cast<uint32_t>(bytes.size());
    return CallPersistentStore(request, bytes.data(), nullptr, 0, nullptr);
}

// The buffer is pre-filled with 0xEE so that bytes the call did not write would show. It is then
// cut to the count actually returned, e.g. 10 asked at offset 7 of a 9-byte file returns 2.
bool Read(std::u16string_view path, uint32_t offset, uint32_t count, std::string& bytes)
{
    auto request = Request(eStoreRead, path);
    request.offset = offset;
    request.count = count;
    bytes.assign(count, '\xEE');
    uint32_t returned = 0;
    const bool ok = CallPersistentStore(request, nullptr, bytes.data(), count, &returned);
    bytes.resize(returned);
    return ok;
}

// The size comes back in the 4-byte output buffer. A call that reports success but returns other
// than 4 bytes still counts as a failure.
bool Size(std::u16string_view path, uint32_t& size)
{
    uint32_t returned = 0;
    return CallPersistentStore(Request(eStoreSize, path), nullptr, &size, sizeof size, &returned) && returned == 4;
}

// For operations that take only paths, with no data in or out.
bool Simple(uint32_t operation, std::u16string_view path, std::u16string_view newPath = u"")
{
    return CallPersistentStore(Request(operation, path, newPath), nullptr, nullptr, 0, nullptr);
}

// PersistentStoreFolder() lies directly under m_root.Path(), as the relative links in the escape
// test rely on.
class PersistentStore : public ::testing::Test {
protected:
    fs::path Entry(const std::string& name) const { return PersistentStoreFolder() / name; }

    olixtest::TempDataRoot m_root;
};

TEST_F(PersistentStore, WritesReadsAndSizesFiles)
{
    uint32_t size = 0;
    EXPECT_FALSE(Size(u"Log.txt", size)); // missing
    ASSERT_TRUE(Write(u"Log.txt", "hello"));
    ASSERT_TRUE(Write(u"\\log.TXT", "XY", 7)); // same entry, any case; the gap reads as zeros
    // "hello" fills bytes 0 to 4, the gap is bytes 5 and 6, and "XY" lands at 7 and 8, for 9 bytes
    // in all.
    EXPECT_EQ(Slurp(Entry("Log.txt")), std::string("hello\0\0XY", 9));
    ASSERT_TRUE(Size(u"Log.txt", size));
    EXPECT_EQ(size, 9u);

    std::string bytes;
    ASSERT_TRUE(Read(u"Log.txt", 1, 4, bytes));
    EXPECT_EQ(bytes, "ello");
    ASSERT_TRUE(Read(u"Log.txt", 7, 10, bytes)); // short at the end
    EXPECT_EQ(bytes, "XY");
    // An offset past the end succeeds with nothing read.
    ASSERT_TRUE(Read(u"Log.txt", 20, 4, bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(Read(u"Missing", 0, 4, bytes));

    auto tooSmall = Request(eStoreRead, u"Log.txt");
    tooSmall.count = 8;
    char out[4];
    EXPECT_FALSE(CallPersistentStore(tooSmall, nullptr, out, sizeof out, nullptr)); // buffer smaller than count

    ASSERT_TRUE(Write(u"Empty", "")); // a write of nothing still makes the file
    ASSERT_TRUE(Size(u"Empty", size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(Write(u"NoFolder\\x", "a")); // the folder must exist
}

TEST_F(PersistentStore, DeletesRenamesAndResetsFiles)
{
    ASSERT_TRUE(Write(u"a", "AAA"));
    ASSERT_TRUE(Write(u"b", "B"));
    EXPECT_FALSE(Simple(eStoreRename, u"a", u"b")); // never over an existing entry
    EXPECT_EQ(Slurp(Entry("b")), "B");
    EXPECT_TRUE(Simple(eStoreRename, u"a", u"c"));
    EXPECT_FALSE(fs::exists(Entry("a")));
    EXPECT_EQ(Slurp(Entry("c")), "AAA");
    EXPECT_FALSE(Simple(eStoreRename, u"a", u"d")); // missing

    // Resetting keeps the file but cuts it to zero bytes.
    EXPECT_TRUE(Simple(eStoreResetFile, u"c"));
    EXPECT_TRUE(fs::exists(Entry("c")));
    EXPECT_EQ(fs::file_size(Entry("c")), 0u);
    // Resetting needs an existing file.
    EXPECT_FALSE(Simple(eStoreResetFile, u"missing"));

    EXPECT_TRUE(Simple(eStoreDelete, u"c"));
    EXPECT_FALSE(fs::exists(Entry("c")));
    // Deleting a second time fails because the entry is gone.
    EXPECT_FALSE(Simple(eStoreDelete, u"c"));
    // Commit succeeds with an empty path, which every path-taking operation in the escape test
    // refuses.
    EXPECT_TRUE(Simple(eStoreCommit, u""));
}

TEST_F(PersistentStore, CreatesRenamesAndDeletesFolders)
{
    // Both levels are made in one call.
    EXPECT_TRUE(Simple(eStoreCreateFolder, u"TMP\\sub"));
    EXPECT_TRUE(Simple(eStoreCreateFolder, u"tmp")); // an existing folder is fine
    ASSERT_TRUE(Write(u"TMP\\sub\\nk.bin", "image"));
    ASSERT_TRUE(Write(u"TMP\\x", "x"));
    EXPECT_FALSE(Simple(eStoreCreateFolder, u"TMP\\x")); // a file is in the way
    EXPECT_FALSE(Simple(eStoreDelete, u"TMP"));           // a folder is no file
    EXPECT_FALSE(Simple(eStoreResetFile, u"TMP"));

    uint32_t size = 99;
    ASSERT_TRUE(Size(u"TMP", size)); // a folder exists, with size 0
    EXPECT_EQ(size, 0u);

    // A rename moves a whole folder together with its contents.
    EXPECT_TRUE(Simple(eStoreRename, u"TMP", u"NEW"));
    EXPECT_EQ(Slurp(Entry("NEW/sub/nk.bin")), "image");
    EXPECT_FALSE(Simple(eStoreDeleteFolder, u"NEW\\x")); // a file is no folder
    // "new" finds "NEW" through case folding, and the folder is removed although it still holds
    // files.
    EXPECT_TRUE(Simple(eStoreDeleteFolder, u"new"));
    EXPECT_FALSE(fs::exists(Entry("NEW")));
    EXPECT_FALSE(Simple(eStoreDeleteFolder, u"NEW"));
}

TEST_F(PersistentStore, InstallsAnImageWhole)
{
    const std::string image(70000, 'k');
    auto request = Request(eStoreInstallImage);
    request.count = static_cast<uint32_t>(image.size());
    EXPECT_TRUE(CallPersistentStore(request, image.data(), nullptr, 0, nullptr));
    // The image goes whole into PersistentStoreImage(), not among the store's entries.
    EXPECT_EQ(Slurp(PersistentStoreImage()), image);

    request.count = 0; // nothing to install
    // A count of 0 is refused, and the image installed earlier stays as it was.
    EXPECT_FALSE(CallPersistentStore(request, "", nullptr, 0, nullptr));
    EXPECT_EQ(Slurp(PersistentStoreImage()), image);
}

// The request as raw bytes, field by field: op, offset, count, data offset, two UTF-16LE paths.
TEST_F(PersistentStore, ServesTheRequestLaidOutByteByByte)
{
    // The request takes 1056 bytes: four 32-bit fields (16 bytes) plus two paths of 260 UTF-16
    // units each (2 × 520 bytes). The 3 data bytes follow it.
    std::vector<uint8_t> in(1056 + 3, 0);
    // Stores value little-endian: the lowest byte goes to in[at].
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            in[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put32(0, eStoreWrite);
    put32(4, 1);    // offset
    put32(8, 3);    // count
    put32(12, 1056); // the data right behind the request
    // The first path starts at byte 16 in UTF-16LE. 'f' fills bytes 16 and 17, the next unit fills
    // 18 and 19, and the zero bytes after them end the path.
    in[16] = 'f';
    in[18] = 0xE9; // U+00E9
    std::memcpy(in.data() + 1056, "abc", 3);
    ASSERT_TRUE(KernelIoControl(IOCTL_OEM_PERSISTENT_STORE, in.data(), uint32_t(in.size()), nullptr, 0, nullptr));
    // Offset 1 leaves byte 0 as a zero gap before "abc". The UTF-16 name is stored in UTF-8 on
    // disk.
    EXPECT_EQ(Slurp(Entry("f\xC3\xA9")), std::string("\0abc", 4));

    // The data must lie behind the request and inside the buffer.
    put32(12, 1000);
    // 1000 lies inside the request itself.
    EXPECT_FALSE(KernelIoControl(IOCTL_OEM_PERSISTENT_STORE, in.data(), uint32_t(in.size()), nullptr, 0, nullptr));
    put32(12, 1057);
    // At 1057, only 2 of the 3 data bytes would fit in the buffer.
    EXPECT_FALSE(KernelIoControl(IOCTL_OEM_PERSISTENT_STORE, in.data(), uint32_t(in.size()), nullptr, 0, nullptr));
    put32(12, 1056);
    EXPECT_FALSE(KernelIoControl(IOCTL_OEM_PERSISTENT_STORE, in.data(), 1055, nullptr, 0, nullptr)); // short request
    put32(0, 10); // no such operation
    EXPECT_FALSE(KernelIoControl(IOCTL_OEM_PERSISTENT_STORE, in.data(), uint32_t(in.size()), nullptr, 0, nullptr));
    put32(0, eStoreWrite);
    put32(4, 0xFFFFFFFE); // would grow to the size that means "missing"
    // The end would be 0xFFFFFFFE + 3, which does not fit in 32 bits.
    EXPECT_FALSE(KernelIoControl(IOCTL_OEM_PERSISTENT_STORE, in.data(), uint32_t(in.size()), nullptr, 0, nullptr));
}

// No store path reaches outside the store's folder, whatever the operation, through links that exist
// or whose targets do not exist yet.
TEST_F(PersistentStore, RefusesEveryEscapeFromItsFolder)
{
    const fs::path root = m_root.Path();
    // outside and registry.reg lie under the root but beside the store folder, not in it.
    fs::create_directories(root / "outside" / "deep");
    Spill(root / "outside" / "canary", "keep");
    Spill(root / "registry.reg", "hive");
    ASSERT_TRUE(Simple(eStoreCreateFolder, u"in"));
    fs::create_directory_symlink(root / "outside", Entry("out"));
    // From store/in, "../.." leads to the parent of the store folder.
    fs::create_directory_symlink("../..", Entry("in/up"));
    // A link to a file beside the store; its name itself stays inside.
    fs::create_symlink(root / "registry.reg", Entry("hive"));
    fs::create_symlink(root / "outside" / "x", Entry("dangling"));
    // A dangling relative link that climbs to outside/y.
    fs::create_symlink("../../outside/y", Entry("in/climbing"));
    ASSERT_TRUE(Write(u"in\\mine", "m"));

    // kStorePathChars units with no zero among them, so the path fills its whole field with no
    // terminator.
    const std::u16string unterminated(kStorePathChars, u'a');
    // Besides climbing and linked paths, the list holds the empty path, "\\" and ".", which name
    // the store folder itself, and a path with a drive prefix.
    const std::u16string escapes[] = {
        u"",           u"\\",          u".",          u"..\\registry.reg", u"in\\..\\..\\registry.reg",
        u"/../x",      u"out\\canary", u"out\\deep",  u"out\\new",         u"in\\up\\registry.reg",
        u"hive",       u"in\\up",      u"..",         u"C:\\..\\..\\x",    unterminated,
        u"dangling",   u"dangling\\z", u"in\\climbing", u"in\\climbing\\z",
    };
    olixtest::ForEachResolver([&] {
        for (const std::u16string& path : escapes) {
            // Narrows each unit to char only to label failures, keeping at most the first 40.
            SCOPED_TRACE(std::string(path.begin(), path.begin() + std::min<size_t>(path.size(), 40)));
            PersistentStoreRequest request{};
            std::copy(path.begin(), path.end(), request.path); // all 260 units for the unterminated one
            std::string out(64, '\0');
            for (uint32_t op : {eStoreRead, eStoreWrite, eStoreSize, eStoreDelete, eStoreCreateFolder,
                                eStoreDeleteFolder, eStoreResetFile}) {
                request.operation = op;
                // Only read and write carry a count, so both move 4 bytes; the write sends "evil".
                request.count = op == eStoreRead || op == eStoreWrite ? 4 : 0;
                EXPECT_FALSE(CallPersistentStore(request, op == eStoreWrite ? "evil" : nullptr, out.data(),
                                                 uint32_t(out.size()), nullptr))
                    << "op " << op;
            }
            // A rename may neither take an entry out nor bring one in.
            EXPECT_FALSE(Simple(eStoreRename, u"in\\mine", path));
            EXPECT_FALSE(Simple(eStoreRename, path, u"in\\taken"));
        }
    });
    // Each escape target's contents and shape are checked, along with every name a refused call
    // could have created.
    EXPECT_EQ(Slurp(root / "outside" / "canary"), "keep");
    EXPECT_EQ(Slurp(root / "registry.reg"), "hive");
    EXPECT_TRUE(fs::is_directory(root / "outside" / "deep"));
    for (const char* name : {"new", "x", "y", "z"})
        EXPECT_FALSE(fs::exists(root / "outside" / name)) << name;
    EXPECT_FALSE(fs::exists(root / "x"));
    // The rename source survived every refused rename.
    EXPECT_EQ(Slurp(Entry("in/mine")), "m");
    // The store folder itself survived the requests on "", "\\" and ".".
    EXPECT_TRUE(fs::exists(PersistentStoreFolder()));
}

// A store folder traded for a link to outside over and over while entries are written, made and
// deleted through it: each request acts inside the store or not at all.
TEST_F(PersistentStore, ALinkSwappedInMidwayLeadsNowhere)
{
    const fs::path outside = m_root.Path() / "outside";
    fs::create_directories(outside);
    Spill(outside / "canary", "keep");
    ASSERT_TRUE(Simple(eStoreCreateFolder, u"TMP"));
    // The folder "swap" inside the store is traded against a link to outside, using "spare" as the
    // other name.
    olixtest::LinkSwapper swapper(Entry("swap"), Entry("spare"), outside);
    ASSERT_TRUE(swapper.Started());
    olixtest::ForEachResolver([&] {
        for (int i = 0; i < 500; ++i) {
            (void)Write(u"swap\\written", "evil");
            (void)Simple(eStoreResetFile, u"swap\\canary");
            (void)Simple(eStoreDelete, u"swap\\canary");
            (void)Simple(eStoreCreateFolder, u"swap\\made");
            (void)Simple(eStoreDeleteFolder, u"swap\\made");
            (void)Simple(eStoreRename, u"swap\\canary", u"TMP\\taken");
        }
    });
    EXPECT_EQ(Slurp(outside / "canary"), "keep");
    EXPECT_FALSE(fs::exists(outside / "written"));
    EXPECT_FALSE(fs::exists(outside / "made"));
    // No rename brought a file in from outside.
    EXPECT_FALSE(fs::exists(Entry("TMP/taken")));
}

// A folder deleted from the store takes its links with it, never what they point at.
TEST_F(PersistentStore, DeletingAFolderNeverFollowsALink)
{
    const fs::path outside = m_root.Path() / "outside";
    fs::create_directories(outside);
    Spill(outside / "canary", "keep");
    ASSERT_TRUE(Simple(eStoreCreateFolder, u"TMP"));
    // A link inside the folder to delete, pointing outside the store.
    fs::create_directory_symlink(outside, Entry("TMP/link"));
    // The folder is removed although it is not empty.
    EXPECT_TRUE(Simple(eStoreDeleteFolder, u"TMP"));
    EXPECT_FALSE(fs::exists(Entry("TMP")));
    EXPECT_EQ(Slurp(outside / "canary"), "keep");
}

TEST_F(PersistentStore, IsUsedOnlyWhereThePlatformSaysSo)
{
    // Without a platform.txt under the root, the store is not in use.
    EXPECT_FALSE(PersistentStoreInUse());
    Spill(m_root.Path() / "platform.txt", "persistent-store 1\n");
    EXPECT_TRUE(PersistentStoreInUse());
}

} // namespace

#include "Host/OLIXSvc/core/OSInstaller.h"

#include "Host/OLIXSvc/core/FileDigest.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/StoreRequests.h"
#include "Host/OLIXSvc/core/TransferNames.h"
#include "Platform/ConfinedPaths.h"
#include "Platform/LastError.h"
#include "Platform/PersistentStore.h"
#include "Platform/TextFold.h"
#include "Platform/Utf16.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kBlock = 65536;
// The largest boot loader taken into memory: the largest image of the module families.
constexpr long kMaxBootLoader = 0x2000000;

const std::u16string kStaged = u"TMP";
const std::u16string kInstalled = u"NEW";
const std::u16string kPrevious = u"OLD"; // the installed set while the staged one takes its place

using Stream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

struct ListedFile {
    std::string name;     // as listed
    std::string relative; // inside the folder, "/"-separated
    bool bootLoader = false;
};

bool EndsWith(std::string_view name, std::string_view suffix)
{
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

bool IsControl(int c)
{
    return c < 0x20 || c == 0x7F;
}

// The next name of the list: control bytes before it are skipped, and it ends at the next one or at
// the end; bytes of 0x80 and above belong to names. False when no name is left.
bool ReadListToken(std::FILE* list, std::string& name)
{
    name.clear();
    int c;
    while ((c = std::fgetc(list)) != EOF && IsControl(c)) {
    }
    for (; c != EOF && !IsControl(c); c = std::fgetc(list))
        name += static_cast<char>(c);
    return !name.empty();
}

bool Refuse(const char* why, const std::string& name)
{
    CReporter::LogError("InstallOSUpdate - %s: \"%s\"", why, name.c_str());
    return false;
}

// The listed files, every one verified against its digest; false (with a log line) when the list
// or any entry is refused.
bool ReadFileSet(std::string_view folder, std::vector<ListedFile>& files)
{
    if (!VerifyFileChecksum(folder, "files.lst"))
        return Refuse("list does not match its checksum", "files.lst");
    const Stream list(plat::OpenStreamIn(folder, "files.lst", "rb"), std::fclose);
    if (!list)
        return Refuse("list cannot be read", "files.lst");
    std::string name;
    while (ReadListToken(list.get(), name)) {
        if (EndsWith(name, ".checksum"))
            continue;
        // A leading "\" names the same file as the name without it.
        const auto relative = NameInFolder(name.starts_with('\\') ? std::string_view(name).substr(1) : name);
        if (!relative)
            return Refuse("entry leaves the folder or is no proper name", name);
        const bool listedBefore = std::any_of(files.begin(), files.end(),
            [&](const ListedFile& file) { return plat::EqualsNoCase(file.relative, *relative); });
        if (listedBefore)
            return Refuse("entry listed twice", name);
        if (!VerifyFileChecksum(folder, *relative))
            return Refuse("entry missing or not matching its checksum", name);
        files.push_back({name, *relative, EndsWith(name, ".bootloader")});
    }
    return !std::ferror(list.get()) || Refuse("list cannot be read", "files.lst");
}

bool CallStore(uint32_t operation, const void* data = nullptr, uint32_t count = 0)
{
    plat::PersistentStoreRequest request{};
    request.operation = operation;
    request.count = count;
    return plat::CallPersistentStore(request, data, nullptr, 0, nullptr);
}

// An empty "TMP" to stage the set in.
bool PrepareStoreTemp()
{
    (void)store::DeleteFolder(kStaged);
    return store::CreateFolder(kStaged);
}

// The staged set takes the place of the installed one; the installed one stays when it cannot.
bool CommitStoreNew()
{
    (void)store::DeleteFolder(kPrevious);
    const bool hadInstalled = store::Size(kInstalled) != store::kMissing;
    if (hadInstalled && !store::Rename(kInstalled, kPrevious))
        return false;
    if (!store::Rename(kStaged, kInstalled)) {
        if (hadInstalled)
            (void)store::Rename(kPrevious, kInstalled);
        return false;
    }
    const bool committed = CallStore(plat::eStoreCommit);
    (void)store::DeleteFolder(kPrevious);
    return committed;
}

// Copies the file in blocks of 65536 bytes (a last block of 0 bytes when the size is a multiple of
// it), reads every block back and compares, and checks the stored size.
bool InstallStoreFile(std::string_view folder, const ListedFile& file)
{
    std::string storeName = file.relative;
    std::replace(storeName.begin(), storeName.end(), '/', '\\');
    const std::u16string path = kStaged + u"\\" + plat::ToUtf16(storeName);
    const size_t lastSeparator = path.rfind(u'\\');
    if (lastSeparator > kStaged.size() && !store::CreateFolder(path.substr(0, lastSeparator)))
        return false;
    (void)store::Delete(path);
    const Stream source(plat::OpenStreamIn(folder, file.relative, "rb"), std::fclose);
    if (!source || !VerifyFileChecksum(folder, file.relative))
        return false;
    auto block = std::make_unique<uint8_t[]>(kBlock);
    auto stored = std::make_unique<uint8_t[]>(kBlock);
    uint32_t written = 0;
    for (size_t got = kBlock; got == kBlock;) {
        got = std::fread(block.get(), 1, kBlock, source.get());
        if (std::ferror(source.get()) || !store::Write(path, written, block.get(), static_cast<uint32_t>(got)))
            return false;
        written += static_cast<uint32_t>(got);
    }
    std::rewind(source.get());
    uint32_t offset = 0;
    for (size_t got = kBlock; got == kBlock;) {
        got = std::fread(block.get(), 1, kBlock, source.get());
        uint32_t returned = 0;
        if (std::ferror(source.get()) || !store::Read(path, offset, stored.get(), static_cast<uint32_t>(got), returned)
            || returned != got || !std::equal(block.get(), block.get() + got, stored.get()))
            return false;
        offset += static_cast<uint32_t>(got);
    }
    return store::Size(path) == written;
}

// The whole file, checked again, to the store's boot-loader image.
bool InstallBootLoaderFile(std::string_view folder, const ListedFile& file)
{
    const Stream source(plat::OpenStreamIn(folder, file.relative, "rb"), std::fclose);
    if (!source || !VerifyFileChecksum(folder, file.relative) || std::fseek(source.get(), 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(source.get());
    if (size <= 0 || size > kMaxBootLoader)
        return Refuse("boot loader empty or too large", file.name);
    std::vector<uint8_t> image(static_cast<size_t>(size));
    std::rewind(source.get());
    return std::fread(image.data(), 1, image.size(), source.get()) == image.size()
        && CallStore(plat::eStoreInstallImage, image.data(), static_cast<uint32_t>(image.size()));
}

// Stages the ordinary files, then installs the boot loaders, so that a failed copy leaves both alone.
bool InstallFileSet(std::string_view folder, const std::vector<ListedFile>& files)
{
    for (const ListedFile& file : files) {
        if (!file.bootLoader && !InstallStoreFile(folder, file))
            return Refuse("entry could not be stored", file.name);
    }
    for (const ListedFile& file : files) {
        if (file.bootLoader && !InstallBootLoaderFile(folder, file))
            return Refuse("boot loader could not be installed", file.name);
    }
    return true;
}

} // namespace

void RecoverInterruptedInstall()
{
    if (store::Exists(kInstalled) || !store::Exists(kPrevious))
        return;
    CReporter::LogError("InstallOSUpdate - an interrupted installation left no \"NEW\": the previous set is put back");
    if (!store::Rename(kPrevious, kInstalled))
        CReporter::LogError("InstallOSUpdate - the previous set could not be put back");
}

bool InstallOSUpdate(const char* fileSetPath)
{
    RecoverInterruptedInstall();
    const std::string_view folder = fileSetPath;
    std::vector<ListedFile> files;
    plat::SetLastError(plat::ERROR_SUCCESS); // what the steps leave is the caller's to report
    return ReadFileSet(folder, files) && PrepareStoreTemp() && InstallFileSet(folder, files) && CommitStoreNew();
}

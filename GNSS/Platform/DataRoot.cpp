/*
 * Keeps the process's data root and a short id derived from it. SetDataRoot creates the folder,
 * stores its canonical path with a hex hash of that path, and exports it as OLIX_ROOT. DataRoot
 * adopts OLIX_ROOT once, on first use, when no root was set. ApplyRootOption strips the root
 * option from argv, falls back to the environment, then calls SetDataRoot. g_root and g_rootId are
 * written without a lock.
 */
#include "Platform/DataRoot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

namespace plat {
namespace {

std::filesystem::path g_root;
std::string g_rootId;

// Sixteen zero-padded lowercase hex digits of the 64-bit hash of the bytes; buf holds the sixteen
// digits and the terminator.
std::string HashId(const std::string& text)
{
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

} // namespace

bool SetDataRoot(const std::filesystem::path& root)
{
    std::error_code ec;
    if (root.empty())
        return false;
    // A failure here is not checked on its own: canonical resets ec, and fails when the folder
    // still does not exist.
    std::filesystem::create_directories(root, ec);
    auto canonical = std::filesystem::canonical(root, ec);
    if (ec || !std::filesystem::is_directory(canonical))
        return false;
    g_root = canonical;
    g_rootId = HashId(g_root.string());
    // Libraries that carry their own copy of this layer (Senslink) and child processes find the
    // root through the environment.
    ::setenv("OLIX_ROOT", g_root.c_str(), 1);
    return true;
}

const std::filesystem::path& DataRoot()
{
    // Threads may make their first platform call together: only one of them starts the root.
    static std::once_flag fromEnvironment;
    // An explicit SetDataRoot before the first call wins over the environment; a failing
    // SetDataRoot leaves the root empty.
    std::call_once(fromEnvironment, [] {
        if (const char* env = std::getenv("OLIX_ROOT"); g_root.empty() && env && *env)
            (void)SetDataRoot(env);
    });
    return g_root;
}

const std::string& DataRootId()
{
    DataRoot();
    return g_rootId;
}

bool ApplyRootOption(int& argc, char** argv, std::string& error)
{
    std::string root;
    int out = 1;
    // Compacts argv, keeping the other arguments in order, and a later root option overrides an
    // earlier one. "--root" as the last argument has no value and is kept. Example: {prog, "-v",
    // "--root", "/d", "x"} becomes {prog, "-v", "x"}, argc 3.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else if (std::strncmp(argv[i], "--root=", 7) == 0) {
            root = argv[i] + 7;
        } else {
            argv[out++] = argv[i];
        }
    }
    argc = out;
    // Keeps argv null-terminated like main's; out never exceeds the old argc.
    argv[argc] = nullptr;
    if (root.empty()) {
        if (const char* env = std::getenv("OLIX_ROOT"); env && *env)
            root = env;
    }
    if (root.empty()) {
        error = "no data root: give --root DIR or set OLIX_ROOT";
        return false;
    }
    if (!SetDataRoot(root)) {
        error = "cannot use data root " + root;
        return false;
    }
    return true;
}

} // namespace plat

/*
 * Turns a library name into the file names to try, then opens them with dlopen in order and keeps
 * the first that loads. A platform path starting with a backslash is first mapped to a host path.
 * Error() then holds the last dlerror text, or a "no such library" line when nothing was tried or
 * dlopen gave no text.
 */
#include "Platform/Library.h"

#include "Platform/PathMapper.h"
#include "Platform/TextFold.h"

#include <dlfcn.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace plat {
namespace {

// The file names to try for `name`, in order.
std::vector<std::string> Candidates(std::string_view name)
{
    std::string path(name);
    // A platform path that cannot be mapped gives no candidates, so Load fails with its default
    // message.
    if (!name.empty() && name.front() == '\\') {
        auto mapped = MapPath(name);
        if (!mapped)
            return {};
        path = mapped->string();
    }
    std::vector<std::string> names;
    // The size check keeps a name that is only ".dll" whole. Example: "dir/Foo.dll" gives
    // "dir/libFoo.so", "dir/Foo.so", then "dir/Foo.dll". A bare "Foo.dll" has an empty parent, so
    // its candidates stay bare for the loader's search.
    if (path.size() > 4 && EqualsNoCase(std::string_view(path).substr(path.size() - 4), ".dll")) {
        std::filesystem::path file(path.substr(0, path.size() - 4));
        std::string stem = file.filename().string();
        names.push_back((file.parent_path() / ("lib" + stem + ".so")).string());
        names.push_back((file.parent_path() / (stem + ".so")).string());
    }
    names.push_back(path);
    return names;
}

} // namespace

// The moved-from library is left unloaded, so its destructor does not close the handle it gave
// away.
Library::Library(Library&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error))
{
}

Library& Library::operator=(Library&& other) noexcept
{
    if (this != &other) {
        Unload();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool Library::Load(std::string_view name)
{
    // Loading again closes the previous library first.
    Unload();
    m_error = "no such library: " + std::string(name);
    for (const auto& candidate : Candidates(name)) {
        if ((m_handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)))
            return true;
        if (const char* error = ::dlerror())
            m_error = error;
    }
    return false;
}

void Library::Unload()
{
    if (m_handle)
        ::dlclose(m_handle);
    m_handle = nullptr;
}

void* Library::Symbol(const char* name) const { return m_handle ? ::dlsym(m_handle, name) : nullptr; }

} // namespace plat

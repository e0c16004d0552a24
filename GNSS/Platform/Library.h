#pragma once
// Dynamic loading by the names the system uses: a host path ("/opt/olix/lib/libOLIXSvc.so"), a
// platform path under the data root ("\Windows\OLIXSvc.dll"), or a bare name ("Senslink.dll") that the
// loader searches. A name ending in ".dll" also finds "lib<name>.so" and "<name>.so" beside it.
#include <string>
#include <string_view>

namespace plat {

class Library {
public:
    Library() = default;
    ~Library() { Unload(); }
    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    [[nodiscard]] bool Load(std::string_view name);
    bool IsLoaded() const { return m_handle != nullptr; }
    void Unload();

    // The exported symbol by its exact name; null when it is missing.
    void* Symbol(const char* name) const;
    template <typename Function>
    Function* Find(const char* name) const
    {
        return reinterpret_cast<Function*>(Symbol(name));
    }

    // Why the last Load failed.
    const std::string& Error() const { return m_error; }

private:
    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace plat

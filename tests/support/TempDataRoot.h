#pragma once
// A fresh data root for one test, removed afterwards. ctest runs every case in its own process,
// so the root (and with it the namespace of named objects) is private to the case.
#include <filesystem>

namespace olixtest {

class TempDataRoot {
public:
    TempDataRoot();
    ~TempDataRoot();
    TempDataRoot(const TempDataRoot&) = delete;
    TempDataRoot& operator=(const TempDataRoot&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace olixtest

#pragma once
// A data root whose board keeps the service's files in the persistent store, and direct looks at the
// store's entries on the host.
#include "Platform/PersistentStore.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace olixtest {

inline void WriteHostFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class StoreFixture : public ::testing::Test {
protected:
    StoreFixture() { WriteHostFile(m_root.Path() / "platform.txt", "persistent-store 1\n"); }

    static std::filesystem::path Entry(const std::string& name) { return plat::PersistentStoreFolder() / name; }

    // The content of a store entry; nothing when it does not exist.
    static std::optional<std::string> Content(const std::string& name)
    {
        std::ifstream in(Entry(name), std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void Put(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(plat::PersistentStoreFolder());
        WriteHostFile(Entry(name), bytes);
    }

    TempDataRoot m_root;
};

} // namespace olixtest

#pragma once
// Shared sections: a block of memory that every process of the data root which opens the same name
// sees. The first process to open it finds it zeroed; it lives while any process holds it open, and
// the last one to close it lets it go, so the next opener starts afresh. Access rights are those of
// every named object (owning user only). A section holds plain data: keep offsets, not pointers, in it.
#include <cstddef>
#include <memory>
#include <string_view>

namespace plat {

class SharedSection {
public:
    SharedSection() = default;
    ~SharedSection() = default;
    SharedSection(SharedSection&&) noexcept = default;
    SharedSection& operator=(SharedSection&&) noexcept = default;
    SharedSection(const SharedSection&) = delete;
    SharedSection& operator=(const SharedSection&) = delete;

    // Opens (or starts) the section `name` of `size` bytes. False, with the last error set, on failure;
    // a section of that name made with another size gives ERROR_INVALID_HANDLE.
    [[nodiscard]] bool Open(std::string_view name, size_t size);
    void Close();

    bool IsOpen() const { return m_data != nullptr; }
    // Aligned to 64 bytes.
    void* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    std::shared_ptr<void> m_hold;
    void* m_data = nullptr;
    size_t m_size = 0;
};

} // namespace plat

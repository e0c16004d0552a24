#pragma once
// One persistent-store operation per call (Platform/PersistentStore.h), on store paths in UTF-16.
// A path longer than a request holds is refused, never cut.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace store {

// Copies `text` and its terminator into `field`; false (and `field` untouched) when it does not fit.
template <size_t N>
bool CopyTerminated(char16_t (&field)[N], std::u16string_view text)
{
    if (text.size() >= N)
        return false;
    *std::copy(text.begin(), text.end(), field) = u'\0';
    return true;
}

constexpr uint32_t kMissing = 0xFFFFFFFF; // the size of a file that does not exist

// Up to `count` bytes at `offset`; `returned` gets how many there were.
bool Read(std::u16string_view path, uint32_t offset, void* buffer, uint32_t count, uint32_t& returned);
// Creates the file when it is missing.
bool Write(std::u16string_view path, uint32_t offset, const void* data, uint32_t count);
// kMissing when the file does not exist or the store cannot tell.
uint32_t Size(std::u16string_view path);
inline bool Exists(std::u16string_view path)
{
    return Size(path) != kMissing;
}
bool Delete(std::u16string_view path);
bool Rename(std::u16string_view from, std::u16string_view to);
// Empties an existing file.
bool Reset(std::u16string_view path);
bool CreateFolder(std::u16string_view path);
bool DeleteFolder(std::u16string_view path);
// Makes the operations before it durable; what it reports changes nothing for a caller.
void Commit();

} // namespace store

#pragma once
// The registry: keys and typed values in a hive file under the data root, shared by every process of
// that root. Calls return the platform's result codes (ErrorCodes.h): ERROR_SUCCESS, ERROR_FILE_NOT_FOUND
// for a missing key or value, ERROR_MORE_DATA when the caller's buffer is too small, ...
// Every change reaches the file before the call returns, atomically: a crash keeps the old hive or the
// new one, never a mix.
#include "Platform/ErrorCodes.h"
#include "Platform/RegistryFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class RegRoot : uint8_t { LocalMachine, CurrentUser };
inline constexpr RegRoot HKEY_LOCAL_MACHINE = RegRoot::LocalMachine;
inline constexpr RegRoot HKEY_CURRENT_USER = RegRoot::CurrentUser;

// Sizes of REG_SZ and REG_MULTI_SZ data count 16-bit units with their terminators, as the platform did:
// "GPS" takes 8 bytes. The raw calls (QueryValue, SetValue) move the platform's bytes (UTF-16LE text);
// the typed calls move UTF-8 text and take the platform's buffer size as their limit.
class RegKey {
public:
    RegKey() = default;
    RegKey(RegKey&& other) noexcept;
    RegKey& operator=(RegKey&& other) noexcept;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Opens an existing key; Create makes it (and its parents) when missing.
    [[nodiscard]] uint32_t Open(RegRoot root, std::string_view subKey);
    [[nodiscard]] uint32_t Open(const RegKey& parent, std::string_view subKey);
    [[nodiscard]] uint32_t Create(RegRoot root, std::string_view subKey, bool* created = nullptr);
    [[nodiscard]] uint32_t Create(const RegKey& parent, std::string_view subKey, bool* created = nullptr);
    void Close() { m_path.clear(); }
    bool IsOpen() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }

    // With `data` null only the type and size are reported. `size` is in: the buffer's bytes, out: the
    // value's bytes (also with ERROR_MORE_DATA).
    [[nodiscard]] uint32_t QueryValue(std::string_view name, uint32_t* type, void* data, uint32_t* size) const;
    [[nodiscard]] uint32_t SetValue(std::string_view name, uint32_t type, const void* data, uint32_t size);
    [[nodiscard]] uint32_t DeleteValue(std::string_view name);

    // Typed reads: ERROR_FILE_NOT_FOUND when missing, ERROR_INVALID_DATATYPE for a value of another type,
    // ERROR_MORE_DATA when its platform size exceeds `maxBytes`.
    [[nodiscard]] uint32_t GetDword(std::string_view name, uint32_t& out) const;
    [[nodiscard]] uint32_t GetString(std::string_view name, std::string& out, uint32_t maxBytes = kMaxRegDataBytes) const;
    [[nodiscard]] uint32_t GetMultiString(std::string_view name, std::vector<std::string>& out,
                                          uint32_t maxBytes = kMaxRegDataBytes) const;
    [[nodiscard]] uint32_t GetBinary(std::string_view name, std::vector<uint8_t>& out,
                                     uint32_t maxBytes = kMaxRegDataBytes) const;
    [[nodiscard]] uint32_t SetDword(std::string_view name, uint32_t value);
    [[nodiscard]] uint32_t SetString(std::string_view name, std::string_view text);
    [[nodiscard]] uint32_t SetMultiString(std::string_view name, const std::vector<std::string>& items);
    [[nodiscard]] uint32_t SetBinary(std::string_view name, const void* data, uint32_t size);

    // Enumeration by index; ERROR_NO_MORE_ITEMS past the end.
    [[nodiscard]] uint32_t EnumKey(uint32_t index, std::string& name) const;
    [[nodiscard]] uint32_t EnumValue(uint32_t index, std::string& name, uint32_t* type = nullptr) const;

private:
    uint32_t ReadKey(const std::function<uint32_t(const RegHive&, const RegKeyEntry&)>& read) const;
    uint32_t Find(std::string_view name, RegValue& out) const;
    uint32_t Store(std::string_view name, uint32_t type, const uint8_t* data, size_t size);
    uint32_t OpenPath(std::string path, bool create, bool* created);

    std::string m_path; // full path, empty while closed
};

// Deletes the key with every key below it (a root key cannot be deleted).
[[nodiscard]] uint32_t RegDeleteKey(RegRoot root, std::string_view subKey);

// "HKLM\SYSTEM\RECEIVER" or "HKEY_LOCAL_MACHINE\SYSTEM\RECEIVER" into root and subkey.
[[nodiscard]] bool ParseRegKeyName(std::string_view text, RegRoot& root, std::string& subKey);

} // namespace plat

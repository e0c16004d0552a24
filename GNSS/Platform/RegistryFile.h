#pragma once
// The registry hive held in memory and its text form: a REGEDIT-like file that a person can read,
//
//   OLIX REGISTRY 1
//   [HKEY_LOCAL_MACHINE\SYSTEM\RECEIVER]
//   "Svc"="/opt/olix/lib/libOLIXSvc.so"
//   "IsEnabled"=dword:00000001
//   "LKP"=hex:1a,07,00,00
//   "Names"=multi_sz:"first","second"
//
// Values keep the platform's data bytes (text as UTF-16LE with its terminators), so their sizes are the
// ones the platform reported; the file shows text as UTF-8. Names compare without regard to case.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum RegType : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};

// Our own bounds, counted as the platform counted them: names in 16-bit units, data in bytes.
inline constexpr size_t kMaxRegNameUnits = 255;
inline constexpr size_t kMaxRegDataBytes = 16384;

struct RegValue {
    std::string name;
    uint32_t type = REG_NONE;
    std::vector<uint8_t> data;
    bool operator==(const RegValue&) const = default;
};

struct RegKeyEntry {
    std::string path; // full path from the root key, e.g. "HKEY_LOCAL_MACHINE\SYSTEM\RECEIVER"
    std::vector<RegValue> values;
    bool operator==(const RegKeyEntry&) const = default;
};

class RegHive {
public:
    const RegKeyEntry* FindKey(std::string_view path) const;
    RegKeyEntry* FindKey(std::string_view path);
    // The key, created with its missing parents; `created` tells whether it was new.
    RegKeyEntry& CreateKey(std::string_view path, bool* created = nullptr);
    // Removes the key and every key below it; false when it did not exist.
    bool DeleteKey(std::string_view path);
    // Names of the direct subkeys, in the order they were made.
    std::vector<std::string> SubKeys(std::string_view path) const;

    static const RegValue* FindValue(const RegKeyEntry& key, std::string_view name);
    static void SetValue(RegKeyEntry& key, RegValue value);
    static bool DeleteValue(RegKeyEntry& key, std::string_view name);

    const std::vector<RegKeyEntry>& Keys() const { return m_keys; }
    bool operator==(const RegHive&) const = default;

private:
    std::vector<RegKeyEntry> m_keys;
};

// One component of a key path: not empty, no backslash, no control character, within the bound.
bool IsValidRegKeyName(std::string_view name);
bool IsValidRegValueName(std::string_view name);

// Platform data of typed values (checked on the way in: a DWORD is 4 bytes, text stops at its first
// terminator); false when the bytes cannot be a value of that type.
bool NormalizeRegData(uint32_t type, const uint8_t* data, size_t size, std::vector<uint8_t>& out);
std::vector<uint8_t> EncodeRegString(std::string_view text);
std::vector<uint8_t> EncodeRegMultiString(const std::vector<std::string>& items);
std::string DecodeRegString(const std::vector<uint8_t>& data);
std::vector<std::string> DecodeRegMultiString(const std::vector<uint8_t>& data);

// Reads the text form. Lines that do not parse are skipped (counted in `badLines`), so that one bad
// hand edit loses only itself.
RegHive ParseRegistryText(std::string_view text, size_t* badLines = nullptr);
std::string FormatRegistryText(const RegHive& hive);

} // namespace plat

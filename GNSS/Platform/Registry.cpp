/*
 * Implements registry handles over the shared hive that HiveStore guards. A RegKey holds only the
 * full path of its key, spelled as stored, such as "HKEY_LOCAL_MACHINE\Software\X". Every call
 * looks that path up again inside a HiveStore Read or Write callback. Paths are built by joining a
 * root name, or a parent's path, with validated subkey components. Root keys need not exist in the
 * hive and then read as empty keys. Values pass through NormalizeRegData when stored, and the
 * typed getters decode them after CheckTyped has checked type and size.
 */
#include "Platform/Registry.h"

#include "Platform/HiveStore.h"
#include "Platform/LittleEndian.h"
#include "Platform/TextFold.h"

#include <cstring>

namespace plat {
namespace {

const char* RootName(RegRoot root)
{
    return root == RegRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// Every joined path starts with one of the two root names, so a path without a backslash is
// exactly a root.
bool IsRootPath(std::string_view path) { return path.find('\\') == std::string_view::npos; }

// `base` joined with the components of `subKey` (empty components dropped); false for a bad name.
bool JoinKeyPath(std::string base, std::string_view subKey, std::string& out)
{
    // Using <= lets the part after the final backslash be handled. For "Software\\X\" the parts
    // are "Software", "", "X" and "", giving "HKEY_LOCAL_MACHINE\Software\X". An empty subKey
    // leaves just the root.
    for (size_t start = 0; start <= subKey.size();) {
        size_t end = subKey.find('\\', start);
        if (end == std::string_view::npos)
            end = subKey.size();
        std::string_view part = subKey.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        if (!IsValidRegKeyName(part))
            return false;
        base += '\\';
        base += part;
    }
    out = std::move(base);
    return true;
}

const RegKeyEntry* FindKey(const RegHive& hive, const std::string& path)
{
    // A root the hive does not hold comes back as this shared empty entry, so opening, reading and
    // enumerating a root succeed on an empty hive. Its empty path keeps the caller's spelling in
    // OpenPath.
    static const RegKeyEntry kEmptyRoot;
    const RegKeyEntry* key = hive.FindKey(path);
    return key || !IsRootPath(path) ? key : &kEmptyRoot;
}

} // namespace

// Clearing gives the source an empty path; a moved-from string is not guaranteed to be empty.
RegKey::RegKey(RegKey&& other) noexcept : m_path(std::move(other.m_path)) { other.m_path.clear(); }

RegKey& RegKey::operator=(RegKey&& other) noexcept
{
    m_path = std::move(other.m_path);
    other.m_path.clear();
    return *this;
}

uint32_t RegKey::OpenPath(std::string path, bool create, bool* created)
{
    // Close comes first, so a failed open leaves the handle closed rather than still on its old
    // key.
    Close();
    if (created)
        *created = false;
    // The handle takes the key's stored spelling, whatever case the caller used.
    uint32_t result = create ? HiveStore::Instance().Write([&](RegHive& hive) {
        // Roots are never added to the hive by Create; creating one just opens it, and *created
        // stays false.
        if (!IsRootPath(path))
            path = hive.CreateKey(path, created).path;
        return ERROR_SUCCESS;
    })
                             : HiveStore::Instance().Read([&](const RegHive& hive) {
                                   const RegKeyEntry* key = FindKey(hive, path);
                                   if (key && !key->path.empty())
                                       path = key->path;
                                   return key ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
                               });
    if (result == ERROR_SUCCESS)
        m_path = std::move(path);
    return result;
}

uint32_t RegKey::Open(RegRoot root, std::string_view subKey)
{
    std::string path;
    return JoinKeyPath(RootName(root), subKey, path) ? OpenPath(std::move(path), false, nullptr) : ERROR_INVALID_PARAMETER;
}

uint32_t RegKey::Open(const RegKey& parent, std::string_view subKey)
{
    std::string path;
    if (!parent.IsOpen())
        return ERROR_INVALID_HANDLE;
    return JoinKeyPath(parent.m_path, subKey, path) ? OpenPath(std::move(path), false, nullptr) : ERROR_INVALID_PARAMETER;
}

uint32_t RegKey::Create(RegRoot root, std::string_view subKey, bool* created)
{
    std::string path;
    return JoinKeyPath(RootName(root), subKey, path) ? OpenPath(std::move(path), true, created) : ERROR_INVALID_PARAMETER;
}

uint32_t RegKey::Create(const RegKey& parent, std::string_view subKey, bool* created)
{
    std::string path;
    if (!parent.IsOpen())
        return ERROR_INVALID_HANDLE;
    return JoinKeyPath(parent.m_path, subKey, path) ? OpenPath(std::move(path), true, created) : ERROR_INVALID_PARAMETER;
}

uint32_t RegKey::ReadKey(const std::function<uint32_t(const RegHive&, const RegKeyEntry&)>& read) const
{
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    return HiveStore::Instance().Read([&](const RegHive& hive) {
        const RegKeyEntry* key = FindKey(hive, m_path);
        return key ? read(hive, *key) : uint32_t(ERROR_KEY_DELETED);
    });
}

uint32_t RegKey::Find(std::string_view name, RegValue& out) const
{
    return ReadKey([&](const RegHive&, const RegKeyEntry& key) {
        const RegValue* value = RegHive::FindValue(key, name);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        out = *value;
        return ERROR_SUCCESS;
    });
}

uint32_t RegKey::Store(std::string_view name, uint32_t type, const uint8_t* data, size_t size)
{
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    // The value is built before the checks so that NormalizeRegData writes its resulting bytes
    // straight into value.data.
    RegValue value{std::string(name), type, {}};
    if (!IsValidRegValueName(name) || !NormalizeRegData(type, data, size, value.data))
        return ERROR_INVALID_PARAMETER;
    return HiveStore::Instance().Write([&](RegHive& hive) {
        // A key deleted through another handle gives ERROR_KEY_DELETED. A root counts as present
        // even when the hive holds no entry for it.
        if (!FindKey(hive, m_path))
            return ERROR_KEY_DELETED;
        RegHive::SetValue(hive.CreateKey(m_path), std::move(value));
        return ERROR_SUCCESS;
    });
}

uint32_t RegKey::QueryValue(std::string_view name, uint32_t* type, void* data, uint32_t* size) const
{
    // A buffer without a size is rejected before any lookup.
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    RegValue value;
    if (uint32_t result = Find(name, value); result != ERROR_SUCCESS)
        return result;
    if (type)
        *type = value.type;
    if (!size)
        return ERROR_SUCCESS;
    // *size is set to the needed length even when the buffer is too small, and a null data pointer
    // makes this a size query. Example: capacity 4 and a 10-byte value set *size to 10 and return
    // ERROR_MORE_DATA.
    uint32_t capacity = *size;
    *size = static_cast<uint32_t>(value.data.size());
    if (!data)
        return ERROR_SUCCESS;
    if (capacity < value.data.size())
        return ERROR_MORE_DATA;
    std::memcpy(data, value.data.data(), value.data.size());
    return ERROR_SUCCESS;
}

uint32_t RegKey::SetValue(std::string_view name, uint32_t type, const void* data, uint32_t size)
{
    return Store(name, type, static_cast<const uint8_t*>(data), size);
}

uint32_t RegKey::DeleteValue(std::string_view name)
{
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    return HiveStore::Instance().Write([&](RegHive& hive) {
        RegKeyEntry* key = hive.FindKey(m_path);
        if (!key)
            return IsRootPath(m_path) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        return RegHive::DeleteValue(*key, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

namespace {
// The typed reads share their checks: the value exists, has the type, and fits the caller's bytes.
uint32_t CheckTyped(uint32_t result, const RegValue& value, uint32_t type, uint32_t maxBytes)
{
    if (result != ERROR_SUCCESS)
        return result;
    if (value.type != type)
        return ERROR_INVALID_DATATYPE;
    // maxBytes bounds the stored size from above. On any error code the caller's output is left
    // unchanged by the typed getters.
    return value.data.size() > maxBytes ? ERROR_MORE_DATA : ERROR_SUCCESS;
}
} // namespace

uint32_t RegKey::GetDword(std::string_view name, uint32_t& out) const
{
    RegValue value;
    // sizeof out is 4, so a REG_DWORD stored with more than four bytes gives ERROR_MORE_DATA.
    uint32_t result = CheckTyped(Find(name, value), value, REG_DWORD, sizeof out);
    if (result == ERROR_SUCCESS)
        out = LoadLe<uint32_t>(value.data.data());
    return result;
}

uint32_t RegKey::GetString(std::string_view name, std::string& out, uint32_t maxBytes) const
{
    RegValue value;
    uint32_t result = CheckTyped(Find(name, value), value, REG_SZ, maxBytes);
    if (result == ERROR_SUCCESS)
        out = DecodeRegString(value.data);
    return result;
}

uint32_t RegKey::GetMultiString(std::string_view name, std::vector<std::string>& out, uint32_t maxBytes) const
{
    RegValue value;
    uint32_t result = CheckTyped(Find(name, value), value, REG_MULTI_SZ, maxBytes);
    if (result == ERROR_SUCCESS)
        out = DecodeRegMultiString(value.data);
    return result;
}

uint32_t RegKey::GetBinary(std::string_view name, std::vector<uint8_t>& out, uint32_t maxBytes) const
{
    RegValue value;
    uint32_t result = CheckTyped(Find(name, value), value, REG_BINARY, maxBytes);
    // value is this call's own copy, filled by Find, so its bytes can be moved out.
    if (result == ERROR_SUCCESS)
        out = std::move(value.data);
    return result;
}

uint32_t RegKey::SetDword(std::string_view name, uint32_t value)
{
    uint8_t bytes[4];
    StoreLe<uint32_t>(bytes, value);
    return Store(name, REG_DWORD, bytes, sizeof bytes);
}

uint32_t RegKey::SetString(std::string_view name, std::string_view text)
{
    std::vector<uint8_t> data = EncodeRegString(text);
    return Store(name, REG_SZ, data.data(), data.size());
}

uint32_t RegKey::SetMultiString(std::string_view name, const std::vector<std::string>& items)
{
    for (const auto& item : items) {
        // An embedded NUL would read back as two items.
        if (item.empty() || item.find('\0') != std::string::npos)
            return ERROR_INVALID_PARAMETER; // an empty item would end the list early
    }
    std::vector<uint8_t> data = EncodeRegMultiString(items);
    return Store(name, REG_MULTI_SZ, data.data(), data.size());
}

uint32_t RegKey::SetBinary(std::string_view name, const void* data, uint32_t size)
{
    return Store(name, REG_BINARY, static_cast<const uint8_t*>(data), size);
}

uint32_t RegKey::EnumKey(uint32_t index, std::string& name) const
{
    return ReadKey([&](const RegHive& hive, const RegKeyEntry&) {
        // The names are rebuilt on each call, so an index refers to the same subkey only while no
        // other handle adds or deletes subkeys.
        auto names = hive.SubKeys(m_path);
        if (index >= names.size())
            return ERROR_NO_MORE_ITEMS;
        name = names[index];
        return ERROR_SUCCESS;
    });
}

uint32_t RegKey::EnumValue(uint32_t index, std::string& name, uint32_t* type) const
{
    return ReadKey([&](const RegHive&, const RegKeyEntry& key) {
        if (index >= key.values.size())
            return ERROR_NO_MORE_ITEMS;
        name = key.values[index].name;
        if (type)
            *type = key.values[index].type;
        return ERROR_SUCCESS;
    });
}

uint32_t RegDeleteKey(RegRoot root, std::string_view subKey)
{
    std::string path;
    // Deleting a root is refused. An empty subKey, or one made only of backslashes, joins to the
    // bare root name.
    if (!JoinKeyPath(RootName(root), subKey, path) || IsRootPath(path))
        return ERROR_INVALID_PARAMETER;
    return HiveStore::Instance().Write(
        [&](RegHive& hive) { return hive.DeleteKey(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; });
}

bool ParseRegKeyName(std::string_view text, RegRoot& root, std::string& subKey)
{
    // The head is the text before the first backslash, or all of it. "HKLM\Software\X" gives
    // LocalMachine and "Software\X", and "HKCU" alone gives an empty subKey. The subKey itself is
    // not validated here.
    size_t split = text.find('\\');
    std::string_view head = text.substr(0, split);
    if (EqualsNoCase(head, "HKLM") || EqualsNoCase(head, "HKEY_LOCAL_MACHINE"))
        root = RegRoot::LocalMachine;
    else if (EqualsNoCase(head, "HKCU") || EqualsNoCase(head, "HKEY_CURRENT_USER"))
        root = RegRoot::CurrentUser;
    else
        return false;
    subKey = split == std::string_view::npos ? std::string() : std::string(text.substr(split + 1));
    return true;
}

} // namespace plat

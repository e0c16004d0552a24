/*
 * Carries out olix-reg's list, get, set and delete commands on plat registry keys, writing output
 * and messages to the given streams and returning an exit status: 0 on success, 1 on a failure, 2
 * for bad data given to Set. OpenKey splits the key name and opens or creates the key, printing
 * its own message, so a command that uses it returns 1 right after it fails. PrintData formats one
 * value for List and Get alike. Set checks its data with ParseDword and ParseBytes before any key
 * is opened or created.
 */
#include "RegCommands.h"

#include "Platform/Registry.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

using namespace plat;

namespace olixreg {
namespace {

// Types outside these four are listed as "unknown" while PrintData still shows their raw bytes.
const char* TypeName(uint32_t type)
{
    switch (type) {
    case REG_DWORD: return "dword";
    case REG_SZ: return "sz";
    case REG_MULTI_SZ: return "multi_sz";
    case REG_BINARY: return "binary";
    default: return "unknown";
    }
}

bool OpenKey(const std::string& name, bool create, RegKey& key, FILE* err)
{
    RegRoot root;
    std::string subKey;
    if (!ParseRegKeyName(name, root, subKey)) {
        std::fprintf(err, "olix-reg: %s: a key starts with HKLM\\ or HKCU\\\n", name.c_str());
        return false;
    }
    // With create set, a missing key is made instead of failing; List, Get and value deletion open
    // only existing keys.
    uint32_t result = create ? key.Create(root, subKey) : key.Open(root, subKey);
    if (result != ERROR_SUCCESS)
        std::fprintf(err, "olix-reg: %s: cannot open the key (error %u)\n", name.c_str(), result);
    return result == ERROR_SUCCESS;
}

// The value's data as olix-reg prints it: DWORD 0x%08X, text as it is, bytes in hex.
void PrintData(const RegKey& key, const std::string& name, uint32_t type, const char* separator, FILE* out)
{
    uint32_t dword = 0;
    std::string text;
    std::vector<std::string> items;
    std::vector<uint8_t> bytes;
    // Each typed reader is tried only for its own type; when it fails, or for any other type, the
    // raw bytes are printed, and when that read fails too nothing is printed.
    if (type == REG_DWORD && key.GetDword(name, dword) == ERROR_SUCCESS) {
        std::fprintf(out, "0x%08X", dword);
    } else if (type == REG_SZ && key.GetString(name, text) == ERROR_SUCCESS) {
        std::fprintf(out, "%s", text.c_str());
    } else if (type == REG_MULTI_SZ && key.GetMultiString(name, items) == ERROR_SUCCESS) {
        // List passes "," so the items stay on one line; Get passes "\n" for one item per line.
        for (size_t i = 0; i < items.size(); ++i)
            std::fprintf(out, "%s%s", i ? separator : "", items[i].c_str());
    } else if (key.GetBinary(name, bytes) == ERROR_SUCCESS) {
        for (size_t i = 0; i < bytes.size(); ++i)
            std::fprintf(out, i ? " %02x" : "%02x", bytes[i]);
    }
}

bool ParseDword(const std::string& text, uint32_t& out)
{
    errno = 0;
    char* end = nullptr;
    // Base 0 takes "0x10" as 16, "010" as octal 8 and "16" as decimal.
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    out = static_cast<uint32_t>(value);
    // Rejects an empty text, a leading '-', trailing characters, a range error and values over 32
    // bits such as "0x100000000"; out is written even when false is returned.
    return !text.empty() && text[0] != '-' && *end == '\0' && errno == 0 && value <= 0xFFFFFFFFull;
}

// Hex bytes written as "01 02 ff", "01,02,ff" or "0102ff", possibly spread over several arguments.
bool ParseBytes(const std::vector<std::string>& args, std::vector<uint8_t>& out)
{
    // Separators are only dropped, so digits join across them and across arguments: "1 2" becomes
    // "12", one byte 0x12.
    std::string digits;
    for (const auto& arg : args) {
        for (char c : arg) {
            if (std::isxdigit(static_cast<unsigned char>(c)))
                digits += c;
            else if (c != ' ' && c != ',' && c != ':')
                return false;
        }
    }
    // An odd digit count such as "1 2 3" fails; no arguments at all give zero bytes and succeed.
    if (digits.size() % 2)
        return false;
    for (size_t i = 0; i < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return true;
}

} // namespace

int List(const std::string& keyName, FILE* out, FILE* err)
{
    RegKey key;
    if (!OpenKey(keyName, false, key, err))
        return 1;
    std::string name;
    // Subkeys come first, marked with a trailing backslash, then values; each enumeration stops at
    // the first index that does not succeed.
    for (uint32_t i = 0; key.EnumKey(i, name) == ERROR_SUCCESS; ++i)
        std::fprintf(out, "%s\\\n", name.c_str());
    uint32_t type = 0;
    for (uint32_t i = 0; key.EnumValue(i, name, &type) == ERROR_SUCCESS; ++i) {
        // A value with an empty name is shown as "@".
        std::fprintf(out, "%s = %s:", name.empty() ? "@" : name.c_str(), TypeName(type));
        PrintData(key, name, type, ",", out);
        std::fprintf(out, "\n");
    }
    return 0;
}

int Get(const std::string& keyName, const std::string& value, FILE* out, FILE* err)
{
    RegKey key;
    if (!OpenKey(keyName, false, key, err))
        return 1;
    uint32_t type = 0;
    // Passing no buffers only learns the type, which then picks the format in PrintData.
    if (uint32_t result = key.QueryValue(value, &type, nullptr, nullptr); result != ERROR_SUCCESS) {
        std::fprintf(err, "olix-reg: %s: no value \"%s\" (error %u)\n", keyName.c_str(), value.c_str(), result);
        return 1;
    }
    PrintData(key, value, type, "\n", out);
    std::fprintf(out, "\n");
    return 0;
}

int Set(const std::string& keyName, const std::string& value, const std::string& type,
        const std::vector<std::string>& data, FILE* err)
{
    uint32_t dword = 0;
    std::vector<uint8_t> bytes;
    // dword and sz need exactly one data argument; multi_sz and binary take any number, none
    // included.
    bool valid = type == "multi_sz" || type == "binary" ? true : data.size() == 1;
    if (type == "dword")
        valid = valid && ParseDword(data[0], dword);
    else if (type == "binary")
        valid = ParseBytes(data, bytes);
    else if (type != "sz" && type != "multi_sz")
        valid = false;
    if (!valid) {
        std::fprintf(err, "olix-reg: bad data for type %s\n", type.c_str());
        // Returns before the key is opened, so bad data never creates a key.
        return 2;
    }
    RegKey key;
    if (!OpenKey(keyName, true, key, err))
        return 1;
    // The last branch is reached only for "binary", since the checks above have already refused
    // any other type.
    uint32_t result = type == "dword"      ? key.SetDword(value, dword)
                      : type == "sz"       ? key.SetString(value, data[0])
                      : type == "multi_sz" ? key.SetMultiString(value, data)
                                           : key.SetBinary(value, bytes.data(), uint32_t(bytes.size()));
    if (result != ERROR_SUCCESS)
        std::fprintf(err, "olix-reg: cannot set \"%s\" (error %u)\n", value.c_str(), result);
    return result == ERROR_SUCCESS ? 0 : 1;
}

int Delete(const std::string& keyName, const std::string* value, FILE* err)
{
    uint32_t result;
    // With a value name only that value is removed; without one the whole key is deleted.
    if (value) {
        RegKey key;
        if (!OpenKey(keyName, false, key, err))
            return 1;
        result = key.DeleteValue(*value);
    } else {
        RegRoot root;
        std::string subKey;
        // An unparsable name gives ERROR_INVALID_PARAMETER and the general delete message, not
        // OpenKey's explanation.
        result = ParseRegKeyName(keyName, root, subKey) ? RegDeleteKey(root, subKey) : ERROR_INVALID_PARAMETER;
    }
    if (result != ERROR_SUCCESS)
        std::fprintf(err, "olix-reg: cannot delete (error %u)\n", result);
    return result == ERROR_SUCCESS ? 0 : 1;
}

} // namespace olixreg

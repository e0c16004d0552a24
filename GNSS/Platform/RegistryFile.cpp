/*
 * Holds the registry hive in memory as a list of key entries, each with its full path and values,
 * and converts it to and from a line-based text form. On reading, each line is either a key line
 * or a value line. Key lines create the key and any missing parents through CreateKey. Value lines
 * are parsed by LineReader into a RegValue whose data is encoded into the platform's bytes
 * (UTF-16LE text with terminators). On writing, the keys are walked in stored order and text data
 * is decoded back to UTF-8, quoted with the escapes that Quoted undoes. Every name lookup is a
 * linear search that ignores case.
 */
#include "Platform/RegistryFile.h"

#include "Platform/LittleEndian.h"
#include "Platform/TextFold.h"
#include "Platform/Utf16.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace plat {
namespace {

constexpr std::string_view kHeader = "OLIX REGISTRY 1";

// Tells whether path lies anywhere under parent: it is longer, has a backslash right at the
// parent's length, and the prefix matches ignoring case. "A\B\C" is below "A\B"; "A\BC" is not.
bool IsBelow(std::string_view path, std::string_view parent)
{
    return path.size() > parent.size() && path[parent.size()] == '\\' &&
           EqualsNoCase(path.substr(0, parent.size()), parent);
}

// ---- reading -------------------------------------------------------------------------------------

class LineReader {
public:
    // Reads one line through a cursor: each reader moves m_pos past what it accepts, and after a
    // false the position is left where it stopped while the caller drops the whole line.
    explicit LineReader(std::string_view line) : m_line(line) {}

    bool AtEnd() const { return m_pos >= m_line.size(); }
    // Advances only on an exact match, so ParseValueLine can try one prefix after another.
    bool Take(std::string_view token)
    {
        if (m_line.substr(m_pos, token.size()) != token)
            return false;
        m_pos += token.size();
        return true;
    }

    // A double-quoted text with the escapes that FormatQuoted writes.
    bool Quoted(std::string& out)
    {
        if (!Take("\""))
            return false;
        while (m_pos < m_line.size()) {
            char c = m_line[m_pos++];
            if (c == '"')
                return true;
            // A raw NUL fails the text, and so does \x00 below, so parsed text never holds a NUL
            // that EncodeRegString would cut at.
            if (c == '\0')
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_line.size())
                return false;
            char e = m_line[m_pos++];
            switch (e) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': {
                int hi = HexDigit(), lo = HexDigit();
                // Exactly two hex digits of either case; "\x1f" gives 0x1F.
                if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
                    return false;
                out += static_cast<char>(hi * 16 + lo);
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    // Takes one to eight hex digits and stops at the first non-digit; a ninth digit fails, so the
    // value fits in 32 bits. "1a" gives 26.
    bool Dword(uint32_t& out)
    {
        out = 0;
        int digits = 0;
        for (int d; (d = HexDigit()) >= 0; ++digits) {
            if (digits == 8)
                return false;
            out = out * 16 + static_cast<uint32_t>(d);
        }
        return digits > 0;
    }

    // Reads comma-separated pairs of hex digits to the end of the line; "1a,07" gives 0x1A, 0x07,
    // and nothing at all gives no bytes.
    bool Bytes(std::vector<uint8_t>& out)
    {
        while (!AtEnd()) {
            int hi = HexDigit(), lo = HexDigit();
            if (hi < 0 || lo < 0)
                return false;
            out.push_back(static_cast<uint8_t>(hi * 16 + lo));
            if (!AtEnd() && !Take(","))
                return false;
        }
        return true;
    }

    bool Items(std::vector<std::string>& out)
    {
        while (!AtEnd()) {
            std::string item;
            if (!Quoted(item))
                return false;
            out.push_back(std::move(item));
            if (!AtEnd() && !Take(","))
                return false;
        }
        return true;
    }

private:
    // Returns the value of the digit at the cursor and consumes it; at the end or on any other
    // character it returns -1 without moving.
    int HexDigit()
    {
        if (m_pos >= m_line.size())
            return -1;
        char c = m_line[m_pos];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d >= 0)
            ++m_pos;
        return d;
    }

    std::string_view m_line;
    size_t m_pos = 0;
};

// "[HKEY_...\A\B]": the key path, each component non-empty and within the name bound.
bool ParseKeyLine(std::string_view line, std::string& path)
{
    // Needs brackets around at least one character, then checks every backslash-separated
    // component. The loop runs through start == size, so a trailing or doubled backslash makes an
    // empty component and fails: "A\B" passes, "A\" does not.
    if (line.size() < 3 || line.front() != '[' || line.back() != ']')
        return false;
    path = line.substr(1, line.size() - 2);
    size_t start = 0;
    for (size_t end; start <= path.size(); start = end + 1) {
        end = std::min(path.find('\\', start), path.size());
        if (!IsValidRegKeyName(std::string_view(path).substr(start, end - start)))
            return false;
    }
    return true;
}

bool ParseValueLine(std::string_view line, RegValue& value)
{
    LineReader in(line);
    // The default value is written "@" and has the empty name; a quoted name must not be empty, so
    // "" never stands for it.
    if (!in.Take("@") && !(in.Quoted(value.name) && !value.name.empty()))
        return false;
    if (!IsValidRegValueName(value.name) || !in.Take("="))
        return false;
    // The prefix after '=' picks the type, and a line with no prefix must be a quoted REG_SZ. Each
    // branch stores platform bytes, so a DWORD becomes its 4 little-endian bytes.
    if (in.Take("dword:")) {
        uint32_t dword = 0;
        if (!in.Dword(dword) || !in.AtEnd())
            return false;
        value.type = REG_DWORD;
        value.data.clear();
        AppendLe<uint32_t>(value.data, dword);
    } else if (in.Take("hex:")) {
        value.type = REG_BINARY;
        if (!in.Bytes(value.data))
            return false;
    } else if (in.Take("multi_sz:")) {
        std::vector<std::string> items;
        value.type = REG_MULTI_SZ;
        // An empty item would encode as the double terminator and end the list early, so it fails
        // the line.
        if (!in.Items(items) || std::any_of(items.begin(), items.end(), [](auto& i) { return i.empty(); }))
            return false;
        value.data = EncodeRegMultiString(items);
    } else {
        std::string text;
        if (!in.Quoted(text) || !in.AtEnd())
            return false;
        value.type = REG_SZ;
        value.data = EncodeRegString(text);
    }
    // The bound applies to the encoded bytes: a REG_SZ of n UTF-16 units takes 2n+2.
    return value.data.size() <= kMaxRegDataBytes;
}

// ---- writing -------------------------------------------------------------------------------------

std::string FormatQuoted(std::string_view text)
{
    // Escapes backslash, quote, \n, \r and \t by name, and every other control character and 0x7F
    // as \x with two lowercase hex digits.
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
                out += hex;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string FormatValue(const RegValue& value)
{
    std::string out = value.name.empty() ? "@" : FormatQuoted(value.name);
    out += '=';
    char hex[16];
    switch (value.type) {
    case REG_DWORD: {
        const auto& d = value.data;
        // 0x71A is written as "dword:0000071a".
        std::snprintf(hex, sizeof hex, "dword:%08x", LoadLe<uint32_t>(d.data()));
        return out + hex;
    }
    case REG_SZ:
        return out + FormatQuoted(DecodeRegString(value.data));
    case REG_MULTI_SZ: {
        out += "multi_sz:";
        const char* separator = "";
        for (const auto& item : DecodeRegMultiString(value.data)) {
            out += separator;
            out += FormatQuoted(item);
            separator = ",";
        }
        return out;
    }
    // Any other type, REG_NONE included, is written as bytes, and such a line reads back as
    // REG_BINARY.
    default: {
        out += "hex:";
        for (size_t i = 0; i < value.data.size(); ++i) {
            std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", value.data[i]);
            out += hex;
        }
        return out;
    }
    }
}

std::vector<uint8_t> UnitsToBytes(const std::u16string& units)
{
    std::vector<uint8_t> out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        AppendLe<uint16_t>(out, u);
    }
    return out;
}

// An odd last byte is dropped: 5 bytes give 2 units.
std::u16string BytesToUnits(const uint8_t* data, size_t size)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units += static_cast<char16_t>(LoadLe<uint16_t>(data + i));
    return units;
}

} // namespace

// The length is counted in UTF-16 units, as the bound is.
bool IsValidRegKeyName(std::string_view name)
{
    return !name.empty() && Utf16Length(name) <= kMaxRegNameUnits && name.find('\\') == std::string_view::npos &&
           std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Unlike a key name, a value name may be empty (the default value) and may hold any character but
// NUL.
bool IsValidRegValueName(std::string_view name)
{
    return Utf16Length(name) <= kMaxRegNameUnits && name.find('\0') == std::string_view::npos;
}

// ---- hive ----------------------------------------------------------------------------------------

const RegKeyEntry* RegHive::FindKey(std::string_view path) const
{
    auto it = std::find_if(m_keys.begin(), m_keys.end(), [&](const RegKeyEntry& k) { return EqualsNoCase(k.path, path); });
    return it == m_keys.end() ? nullptr : &*it;
}

RegKeyEntry* RegHive::FindKey(std::string_view path)
{
    return const_cast<RegKeyEntry*>(std::as_const(*this).FindKey(path));
}

RegKeyEntry& RegHive::CreateKey(std::string_view path, bool* created)
{
    if (created)
        *created = false;
    // Makes sure each backslash prefix exists first, so a parent comes before its children in
    // m_keys. `created` reports only the key itself. Adding keys can move the vector, so earlier
    // references from FindKey or CreateKey become invalid.
    for (size_t end = path.find('\\'); end != std::string_view::npos; end = path.find('\\', end + 1)) {
        if (!FindKey(path.substr(0, end)))
            m_keys.push_back({std::string(path.substr(0, end)), {}});
    }
    if (RegKeyEntry* key = FindKey(path))
        return *key;
    if (created)
        *created = true;
    return m_keys.emplace_back(RegKeyEntry{std::string(path), {}});
}

bool RegHive::DeleteKey(std::string_view path)
{
    if (!FindKey(path))
        return false;
    // One pass removes the key and, through IsBelow, every key under it.
    std::erase_if(m_keys, [&](const RegKeyEntry& k) { return EqualsNoCase(k.path, path) || IsBelow(k.path, path); });
    return true;
}

std::vector<std::string> RegHive::SubKeys(std::string_view path) const
{
    std::vector<std::string> names;
    for (const auto& key : m_keys) {
        // Keeps only direct children, where no further backslash follows the parent's path and its
        // separator.
        if (IsBelow(key.path, path) && key.path.find('\\', path.size() + 1) == std::string::npos)
            names.push_back(key.path.substr(path.size() + 1));
    }
    return names;
}

const RegValue* RegHive::FindValue(const RegKeyEntry& key, std::string_view name)
{
    for (const auto& value : key.values) {
        if (EqualsNoCase(value.name, name))
            return &value;
    }
    return nullptr;
}

void RegHive::SetValue(RegKeyEntry& key, RegValue value)
{
    // A replaced value keeps its place in the list, so the text form keeps its order.
    for (auto& existing : key.values) {
        if (EqualsNoCase(existing.name, value.name)) {
            value.name = existing.name; // the first spelling of a name stays
            existing = std::move(value);
            return;
        }
    }
    key.values.push_back(std::move(value));
}

bool RegHive::DeleteValue(RegKeyEntry& key, std::string_view name)
{
    return std::erase_if(key.values, [&](const RegValue& v) { return EqualsNoCase(v.name, name); }) > 0;
}

// ---- typed data ----------------------------------------------------------------------------------

bool NormalizeRegData(uint32_t type, const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    // Oversized input, or null data with a nonzero size, fails before any type check.
    if (size > kMaxRegDataBytes || (size > 0 && !data))
        return false;
    switch (type) {
    case REG_DWORD:
        if (size != 4)
            return false;
        out.assign(data, data + size);
        return true;
    case REG_BINARY:
        out.assign(data, data + size);
        return true;
    case REG_SZ: {
        std::u16string units = BytesToUnits(data, size);
        // Cuts the text at its first NUL unit and adds exactly one: "GPS" given as 6 bytes with no
        // terminator comes out as 8, and "GPS\0xyz" also comes out as 8.
        out = UnitsToBytes(units.substr(0, units.find(u'\0')) + u'\0');
        return true;
    }
    case REG_MULTI_SZ: {
        std::u16string units = BytesToUnits(data, size);
        // Cuts at the first double terminator, terminates the last item, then adds the list end:
        // "a\0\0b" becomes "a\0\0" and "a\0b" becomes "a\0b\0\0". A leading NUL means an empty
        // list of 2 bytes.
        size_t end = units.find(std::u16string_view(u"\0\0", 2));
        units = units.substr(0, end);
        if (!units.empty() && units.back() != u'\0')
            units += u'\0';
        if (units.empty() || units.front() == u'\0')
            units.clear();
        out = UnitsToBytes(units + u'\0');
        // The added terminators can push the data past the bound, so the size is checked again.
        return out.size() <= kMaxRegDataBytes;
    }
    default:
        return false;
    }
}

std::vector<uint8_t> EncodeRegString(std::string_view text)
{
    std::u16string units = ToUtf16(text);
    return UnitsToBytes(units.substr(0, units.find(u'\0')) + u'\0');
}

std::vector<uint8_t> EncodeRegMultiString(const std::vector<std::string>& items)
{
    std::u16string units;
    // {"first","second"} gives 6 + 7 + 1 = 14 units, 28 bytes; an empty list gives 2 bytes.
    for (const auto& item : items)
        units += ToUtf16(item) + u'\0';
    return UnitsToBytes(units + u'\0');
}

std::string DecodeRegString(const std::vector<uint8_t>& data)
{
    std::u16string units = BytesToUnits(data.data(), data.size());
    return ToUtf8(units.substr(0, units.find(u'\0')));
}

std::vector<std::string> DecodeRegMultiString(const std::vector<uint8_t>& data)
{
    std::vector<std::string> items;
    std::u16string units = BytesToUnits(data.data(), data.size());
    // Each NUL ends an item, and an empty item (the double terminator) ends the list. A last item
    // with no terminator is still taken.
    for (size_t start = 0; start < units.size();) {
        size_t end = std::min(units.find(u'\0', start), units.size());
        if (end == start)
            break;
        items.push_back(ToUtf8(std::u16string_view(units).substr(start, end - start)));
        start = end + 1;
    }
    return items;
}

// ---- text form -----------------------------------------------------------------------------------

RegHive ParseRegistryText(std::string_view text, size_t* badLines)
{
    RegHive hive;
    RegKeyEntry* key = nullptr;
    size_t bad = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // A trailing '\r' is removed, so CRLF files read the same.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';' || line == kHeader)
            continue;
        std::string path;
        RegValue value;
        // A key line reopens an existing key, so repeated sections merge. A value line before any
        // key line counts as bad, and a repeated value replaces the earlier one under its first
        // spelling.
        if (ParseKeyLine(line, path))
            key = &hive.CreateKey(path);
        else if (key && ParseValueLine(line, value))
            RegHive::SetValue(*key, std::move(value));
        else
            ++bad;
    }
    if (badLines)
        *badLines = bad;
    return hive;
}

std::string FormatRegistryText(const RegHive& hive)
{
    // Writes keys in m_keys order, where parents come first, each key after a blank line.
    std::string out(kHeader);
    out += "\n";
    for (const auto& key : hive.Keys()) {
        out += "\n[" + key.path + "]\n";
        for (const auto& value : key.values)
            out += FormatValue(value) + "\n";
    }
    return out;
}

} // namespace plat

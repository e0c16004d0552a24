/*
 * Each setting type reads its value from the text after its key's "=" and writes it for the dump.
 * A false Read ends the parsing of the whole file, so items that come later in the file keep what
 * they had.
 */
#include "Host/OLIXSvc/core/ConfigItem.h"

#include "Host/OLIXSvc/core/ConfigText.h"

#include <cstring>

CConfigStringItem::CConfigStringItem(const char* key, const char* description, const std::string& value)
    : CConfigItem(key, description)
{
    SetValue(value);
}

void CConfigStringItem::SetValue(const std::string& value)
{
    // At most 119 characters are kept and the rest of the array is zeroed, so the value always
    // ends in a terminator. A 200-character value keeps its first 119.
    size_t length = std::min(value.size(), kCapacity - 1);
    std::memcpy(m_value, value.data(), length);
    std::memset(m_value + length, 0, kCapacity - length);
}

void CConfigStringItem::Write(std::string& out) const
{
    // The quoted form is cut at the value's own capacity, as the value itself is.
    std::string quoted(1, '"');
    quoted.append(m_value).push_back('"');
    out.append(quoted, 0, kCapacity);
}

bool CConfigStringItem::Read(CConfigText& text)
{
    std::string line;
    if (!text.ReadRestOfLine(line, kCapacity - 1))
        return false;
    size_t open = line.find('"');
    if (open == std::string::npos)
        return true; // no quoted value on the line: the setting keeps what it had
    size_t close = line.find('"', open + 1);
    // Takes what stands between the first quote and the next, or up to the line end when no second
    // quote follows. The text ` "C:\Data"  # path` gives C:\Data, and the comment after the
    // closing quote is ignored.
    SetValue(line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
    return true;
}

void CConfigBoolItem::Write(std::string& out) const
{
    out += m_value ? "1" : "0";
}

bool CConfigBoolItem::Read(CConfigText& text)
{
    int32_t number = 0;
    // Only 0 or 1 is accepted; a 2 ends the reading of the file just as unreadable text does.
    if (!text.ReadSigned(number) || (number != 0 && number != 1))
        return false;
    m_value = number == 1;
    return true;
}

void CConfigUIntItem::Write(std::string& out) const
{
    out += std::to_string(m_value);
}

bool CConfigUIntItem::Read(CConfigText& text)
{
    return text.ReadUnsigned(m_value);
}

void CConfigIntItem::Write(std::string& out) const
{
    out += std::to_string(m_value);
}

bool CConfigIntItem::Read(CConfigText& text)
{
    return text.ReadSigned(m_value);
}

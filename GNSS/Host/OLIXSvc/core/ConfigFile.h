#pragma once
// A read-only settings file of "KEY = value  # comment" lines: a folder, a file name and a table of
// typed items that the owner registers. "Config.txt" and the port configuration are built on it.
#include "Host/OLIXSvc/core/ConfigItem.h"

#include <cstdint>
#include <string>
#include <string_view>

class CConfigFile {
public:
    static constexpr int32_t kMaxItems = 50;

    // Registers CONFIG_VERSION as item 0 and creates the folder (one level).
    CConfigFile(const char* folder, const char* fileName, const char* version);
    virtual ~CConfigFile() = default;
    CConfigFile(const CConfigFile&) = delete;
    CConfigFile& operator=(const CConfigFile&) = delete;

    // Reads folder + file name into the registered items, then dumps them to the log whether or
    // not the file could be read. Returns whether it could.
    bool Load();
    // Reads settings from the text of a file; stops at the first value that cannot be read, so
    // the items after it keep what they had.
    void Parse(std::string_view text);
    // Logs the heading and one line per item.
    void Dump() const;
    // One item as the dump shows it: key in 25 columns, " = ", value in 25 columns, "#  " and the
    // description (no line end).
    static void FormatLine(const CConfigItem& item, std::string& out);

    const CConfigStringItem& ConfigVersion() const { return m_configVersion; }
    const char* Folder() const { return m_folder; }
    const char* FileName() const { return m_fileName; }
    const char* Version() const { return m_version; }
    int32_t ItemCount() const { return m_itemCount; }

protected:
    // Appends an item to the table; past 50 it logs "%s Error!  Max params exceeded!" and leaves
    // the item out.
    void Register(CConfigItem& item);

private:
    CConfigItem* FindItem(std::string_view key) const;
    // The next token with any comment cut off; a comment also ends the line.
    bool NextToken(CConfigText& text, std::string& token) const;

    CConfigStringItem m_configVersion;
    const char* m_folder;
    const char* m_fileName;
    char m_commentChar = '#';
    const char* m_version;
    int32_t m_itemCount = 0;
    CConfigItem* m_items[kMaxItems] = {};
};

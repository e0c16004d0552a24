#include "Host/OLIXSvc/core/ConfigFile.h"

#include "Host/OLIXSvc/core/ConfigText.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/Reporter.h"

namespace {

// Far more than any settings file holds (Config.txt is a few kilobytes); a larger file is read
// only this far, rather than taking whatever memory its size asks for.
constexpr uint32_t kMaxFileBytes = 64 * 1024;

} // namespace

CConfigFile::CConfigFile(const char* folder, const char* fileName, const char* version)
    : m_configVersion("CONFIG_VERSION", "Config file version", "0.0"),
      m_folder(folder),
      m_fileName(fileName),
      m_version(version)
{
    Register(m_configVersion);
    (void)CreateFolder(m_folder, 0); // an existing folder is no error; a missing one means defaults
}

void CConfigFile::Register(CConfigItem& item)
{
    if (m_itemCount >= kMaxItems) {
        CReporter::LogError("%s Error!  Max params exceeded!", m_fileName);
        return;
    }
    m_items[m_itemCount++] = &item;
}

bool CConfigFile::Load()
{
    std::string text;
    std::string path(m_folder);
    path.append(m_fileName);
    bool whole = true;
    bool read = ReadFileStart(path, kMaxFileBytes, text, whole);
    if (read && !whole) {
        text.resize(text.rfind('\n') + 1); // whole lines only: a cut value would read as another
        CReporter::LogError("%s is longer than %u bytes: the rest is ignored", m_fileName, kMaxFileBytes);
    }
    if (read)
        Parse(text);
    Dump();
    return read;
}

CConfigItem* CConfigFile::FindItem(std::string_view key) const
{
    for (int32_t i = 0; i < m_itemCount; ++i) {
        if (key == m_items[i]->Key())
            return m_items[i];
    }
    return nullptr;
}

bool CConfigFile::NextToken(CConfigText& text, std::string& token) const
{
    if (!text.NextToken(token))
        return false;
    size_t comment = token.find(m_commentChar);
    if (comment != std::string::npos) {
        token.resize(comment);
        text.SkipLine(); // the whole comment, however long
    }
    return true;
}

void CConfigFile::Parse(std::string_view fileText)
{
    CConfigText text(fileText);
    std::string token;
    bool haveToken = NextToken(text, token);
    while (haveToken) {
        CConfigItem* item = FindItem(token);
        if (!item) {
            haveToken = NextToken(text, token);
            continue;
        }
        if (!NextToken(text, token))
            return;
        if (token != "=")
            continue; // no "=": what stands in its place may be the next key
        if (!item->Read(text))
            return;
        haveToken = NextToken(text, token);
    }
}

void CConfigFile::FormatLine(const CConfigItem& item, std::string& out)
{
    constexpr size_t kColumn = 25;
    size_t start = out.size();
    out += item.Key();
    if (out.size() - start < kColumn)
        out.append(kColumn - (out.size() - start), ' ');
    out += " = ";
    std::string value;
    item.Write(value);
    if (item.Description() && *item.Description()) {
        if (value.size() < kColumn)
            value.append(kColumn - value.size(), ' ');
        out += value;
        out += "#  ";
        out += item.Description();
    } else {
        out += value;
    }
}

void CConfigFile::Dump() const
{
    CReporter::LogNotice("CConfigManager Current Config: ");
    for (int32_t i = 0; i < m_itemCount; ++i) {
        std::string line;
        FormatLine(*m_items[i], line);
        CReporter::LogNotice("%s", line.c_str());
    }
}

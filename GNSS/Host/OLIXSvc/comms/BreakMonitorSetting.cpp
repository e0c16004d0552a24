/*
 * Reads the monitor line from the configuration file apart from the usual loading, and tests
 * received lines against it. ReadBreakMonitorLine builds a private config object with only this
 * one item registered and parses the start of the file. If the file cannot be read, the item keeps
 * its built-in default.
 */
#include "Host/OLIXSvc/comms/BreakMonitorSetting.h"

#include "Host/OLIXSvc/core/ConfigFile.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Platform/TextFold.h"

namespace {

// ReadBreakMonitorLine reads and parses at most this many bytes of the file.
constexpr uint32_t kMaxFileBytes = 64 * 1024;

class CBreakMonitorFile final : public CConfigFile {
public:
    CBreakMonitorFile()
        : CConfigFile(CConfigManager::kBaseFolder, "Config.txt", "2.15"),
          m_line("BREAK_MONITOR_LINE", "Break-mode line that opens monitor mode", "HOP IN KEEPER")
    {
        Register(m_line);
    }
    const char* Line() const { return m_line.Value(); }

private:
    CConfigStringItem m_line;
};

} // namespace

std::string ReadBreakMonitorLine()
{
    CBreakMonitorFile file;
    std::string text;
    bool whole = true;
    if (ReadFileStart(std::string(file.Folder()) + file.FileName(), kMaxFileBytes, text, whole))
        file.Parse(text); // no Load: Load would dump the setting to the log
    return file.Line();
}

bool StartsWithMonitorLine(std::string_view line, std::string_view monitorLine)
{
    // Matching starts past leading blanks, tabs and carriage returns. The length check keeps a
    // short line from matching a longer monitor line by its prefix. An empty monitor line matches
    // nothing, so a blank setting hides no line from the log.
    const size_t start = line.find_first_not_of(" \t\r");
    return !monitorLine.empty() && start != std::string_view::npos && line.size() - start >= monitorLine.size() &&
           plat::EqualsNoCase(line.substr(start, monitorLine.size()), monitorLine);
}

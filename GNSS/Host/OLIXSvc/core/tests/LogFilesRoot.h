#pragma once
// A temporary data root with a Config.txt, and the service's log files opened on it through a file
// manager of their own; what they hold is read back once Finish has let the writer end.
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/ServiceLogs.h"
#include "LogTestSupport.h"
#include "support/TempDataRoot.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace logtest {

class LogFilesRoot {
public:
    explicit LogFilesRoot(const std::string& config)
    {
        std::filesystem::create_directories(Folder());
        std::ofstream(Folder() / "Config.txt", std::ios::binary) << config;
    }
    ~LogFilesRoot()
    {
        Finish();
        CConfigManager::DeleteInstance();
    }
    LogFilesRoot(const LogFilesRoot&) = delete;
    LogFilesRoot& operator=(const LogFilesRoot&) = delete;

    // Opens the log files, as a run of the service does (again after a Finish).
    void Start()
    {
        manager = std::make_unique<CFileManager>();
        logs = OpenServiceLogs(*manager);
    }
    // The end of a run: the files are detached and everything queued reaches the disk.
    void Finish()
    {
        if (!manager)
            return;
        CloseServiceLogs(*manager, logs);
        manager.reset();
    }
    std::filesystem::path Folder() const { return root.Path() / "Windows" / "OLIXData"; }
    std::filesystem::path LogDir() const { return Folder() / "Log"; }
    // The lines of one file that carry `tag`.
    std::vector<std::string> Tagged(const std::string& file, const std::string& tag) const
    {
        std::vector<std::string> out;
        for (const std::string& line : CrLfLines(ReadFile(LogDir() / file))) {
            if (line.find(tag) != std::string::npos)
                out.push_back(line);
        }
        return out;
    }

    olixtest::TempDataRoot root;
    std::unique_ptr<CFileManager> manager;
    ServiceLogs logs;
};

} // namespace logtest

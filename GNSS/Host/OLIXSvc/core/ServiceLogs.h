#pragma once
// The service's three log files, opened through its file manager and attached to the log:
//   main log    "%s_%d_%d%s" name ("Log", GPS time, ".txt") in LOG_FILE_DIR, when LOG_FILE_ENABLE;
//               appended to when "\Windows\Quellbench.exe" exists, else started afresh
//   "DiagLog.txt"  in LOG_FILE_DIR, when LOG_FILE_ENABLE and DIAG_ENABLE is 1
//   "ErrorLog.txt" in LOG_FILE_DIR, always, appended to; attached even when its open failed; at
//               ERROR_LOG_MAX_KB it moves to "ErrorLog.old.txt" (replacing it) and starts afresh
#include "Host/OLIXSvc/core/FileManager.h"

struct ServiceLogs {
    CLogFile* main = nullptr;
    CLogFile* diagnostic = nullptr;
    CLogFile* error = nullptr;
};

ServiceLogs OpenServiceLogs(CFileManager& manager);
// The error log's limit in bytes for the setting in KiB: at least 1 KiB (a setting of 0 must not
// make the log unbounded), and no more than 32 bits hold.
uint32_t ErrorLogLimitBytes(uint32_t kibibytes);
// Detaches the files from the log and gives them back to the manager.
void CloseServiceLogs(CFileManager& manager, ServiceLogs& logs);

// The service's log files for the life of one owner: open from construction to destruction.
class ServiceLogFiles {
public:
    explicit ServiceLogFiles(CFileManager& manager) : m_manager(manager), m_logs(OpenServiceLogs(manager)) {}
    ~ServiceLogFiles() { CloseServiceLogs(m_manager, m_logs); }
    ServiceLogFiles(const ServiceLogFiles&) = delete;
    ServiceLogFiles& operator=(const ServiceLogFiles&) = delete;

private:
    CFileManager& m_manager;
    ServiceLogs m_logs;
};

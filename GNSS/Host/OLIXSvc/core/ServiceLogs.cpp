/*
 * Opens the service's log files as the configuration asks and attaches them to the reporter; on
 * close they are detached first, then given back to the file manager. A file the manager cannot
 * create stays null and is attached as null.
 */
#include "Host/OLIXSvc/core/ServiceLogs.h"

#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/Reporter.h"

#include <algorithm>

uint32_t ErrorLogLimitBytes(uint32_t kibibytes)
{
    // The largest KiB count whose bytes fit 32 bits: 4194303 × 1024 = 4294966272. A setting of 0
    // becomes 1024 bytes.
    constexpr uint32_t kMaxKiB = 0xFFFFFFFFu / 1024;
    return std::clamp<uint32_t>(kibibytes, 1, kMaxKiB) * 1024;
}

ServiceLogs OpenServiceLogs(CFileManager& manager)
{
    CConfigManager* config = CConfigManager::GetInstance();
    const char* folder = config->m_LogFileDir.Value();
    ServiceLogs logs;
    if (config->m_LogFileEnable.Value()) {
        // The main and diagnostic logs exist only with logging enabled; the error log below is
        // created regardless.
        if ((logs.main = manager.CreateFile(eFileTextWrite))) {
            if (FileExists("\\Windows\\Quellbench.exe", 0))
                logs.main->OpenAppend(folder, nullptr);
            else
                logs.main->Open(folder, nullptr);
        }
        if (config->m_DiagEnable.Value() == 1 && (logs.diagnostic = manager.CreateFile(eFileTextWrite)))
            logs.diagnostic->Open(folder, "DiagLog.txt");
    }
    if ((logs.error = manager.CreateFile(eFileErrorText))) {
        logs.error->SetSizeLimit(ErrorLogLimitBytes(config->m_ErrorLogMaxKB.Value()));
        logs.error->OpenAppend(folder, "ErrorLog.txt");
    }
    CReporter* log = CReporter::GetInstance();
    log->SetMainLog(logs.main);
    log->SetDiagnosticLog(logs.diagnostic);
    log->SetErrorLog(logs.error);
    return logs;
}

void CloseServiceLogs(CFileManager& manager, ServiceLogs& logs)
{
    CReporter* log = CReporter::GetInstance();
    // Pending repeats are reported while the files are still attached, so they can still reach
    // them.
    log->ReportRepeats();
    log->SetMainLog(nullptr);
    log->SetDiagnosticLog(nullptr);
    log->SetErrorLog(nullptr);
    // Released only after detaching, so the reporter holds no file being released; null members
    // are passed as well.
    for (CLogFile* file : {logs.main, logs.diagnostic, logs.error})
        manager.ReleaseFile(file);
    // Reset so the struct keeps no released pointers.
    logs = ServiceLogs{};
}

#include "Host/OLIXSvc/core/ServiceLogs.h"

#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/Reporter.h"

ServiceLogs OpenServiceLogs(CFileManager& manager)
{
    CConfigManager* config = CConfigManager::GetInstance();
    const char* folder = config->m_LogFileDir.Value();
    ServiceLogs logs;
    if (config->m_LogFileEnable.Value()) {
        if ((logs.main = manager.CreateFile(eFileTextWrite))) {
            if (FileExists("\\Windows\\Quellbench.exe", 0))
                logs.main->OpenAppend(folder, nullptr);
            else
                logs.main->Open(folder, nullptr);
        }
        if (config->m_DiagEnable.Value() == 1 && (logs.diagnostic = manager.CreateFile(eFileTextWrite)))
            logs.diagnostic->Open(folder, "DiagLog.txt");
    }
    if ((logs.error = manager.CreateFile(eFileErrorText)))
        logs.error->OpenAppend(folder, "ErrorLog.txt");
    CReporter* log = CReporter::GetInstance();
    log->SetMainLog(logs.main);
    log->SetDiagnosticLog(logs.diagnostic);
    log->SetErrorLog(logs.error);
    return logs;
}

void CloseServiceLogs(CFileManager& manager, ServiceLogs& logs)
{
    CReporter* log = CReporter::GetInstance();
    log->SetMainLog(nullptr);
    log->SetDiagnosticLog(nullptr);
    log->SetErrorLog(nullptr);
    for (CLogFile* file : {logs.main, logs.diagnostic, logs.error})
        manager.ReleaseFile(file);
    logs = ServiceLogs{};
}

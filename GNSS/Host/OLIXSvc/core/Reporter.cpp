// Interim log: formats lines and hands them to the listener. The file targets and the "Reporter"
// thread replace this with the log service proper.
#include "Host/OLIXSvc/core/Reporter.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_instanceLock;
CReporter* g_instance = nullptr;

void Forward(ReportLevel level, bool prefix, const char* format, va_list args)
{
    if (CReporter* log = CReporter::GetInstance())
        log->Report(level, prefix, format, args);
}
} // namespace

CReporter* CReporter::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance)
        g_instance = new CReporter;
    return g_instance;
}

void CReporter::DeleteInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

#define OLIX_FORWARD(level, prefix)          \
    va_list args;                            \
    va_start(args, format);                  \
    Forward(level, prefix, format, args);    \
    va_end(args)

void CReporter::LogDiagnostic(const char* format, ...) { OLIX_FORWARD(eReportDiag, true); }
void CReporter::LogInfo(const char* format, ...) { OLIX_FORWARD(eReportInfo, true); }
void CReporter::LogNotice(const char* format, ...) { OLIX_FORWARD(eReportNotice, true); }
void CReporter::LogError(const char* format, ...) { OLIX_FORWARD(eReportError, true); }
void CReporter::LogErrorRaw(const char* format, ...) { OLIX_FORWARD(eReportErrorRaw, false); }

void CReporter::Report(ReportLevel level, bool prefix, const char* format, va_list args)
{
    char message[256];
    std::vsnprintf(message, sizeof message, format, args);
    char text[256];
    if (prefix)
        std::snprintf(text, sizeof text, "%08.3f %s\r\n", 0.0, message);
    else
        std::snprintf(text, sizeof text, "%s\r\n", message);
    if (m_listener)
        m_listener(m_listenerContext, level, text);
}

void CReporter::SetListener(Listener listener, void* context)
{
    m_listener = listener;
    m_listenerContext = context;
}

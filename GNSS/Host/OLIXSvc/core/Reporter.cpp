#include "Host/OLIXSvc/core/Reporter.h"

#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/LogFile.h"
#include "Host/OLIXSvc/core/SecondsField.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Platform/Clock.h"
#include "Platform/Format.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

std::mutex g_instanceLock;
std::atomic<CReporter*> g_instance{nullptr};
bool g_deleting = false; // under g_instanceLock
CCallsUnderWay g_logCalls;

// A log call made while this thread is already inside one (a file writer reporting its full queue,
// a pool reporting its shortage) is carried out once more; one level deeper it is dropped, so a
// full queue or an empty pool can never recurse through the log.
thread_local int t_depth = 0;
constexpr int kMaxDepth = 2;

// "YYYY-MM-DD hh:mm:ss " of the platform's UTC clock.
void FormatUtcStamp(char* out, size_t size)
{
    plat::SYSTEMTIME utc{};
    plat::GetSystemTime(utc);
    (void)plat::FormatText(out, size, "%04d-%02d-%02d %02d:%02d:%02d ", utc.wYear, utc.wMonth, utc.wDay, utc.wHour,
                           utc.wMinute, utc.wSecond);
}

constexpr size_t kLineRoom = ReportRecord::kTextCapacity - 2;

// The line in place: the seconds field, then the message cut to what is left of at most 253
// characters, so that CR LF always fits (the message alone is cut at 255, which is never the
// shorter cut). Returns where the message starts.
size_t ComposeLine(char* text, bool prefix, double seconds, const char* format, va_list args)
{
    const size_t messageAt = prefix ? FormatSecondsField(text, kLineRoom, seconds) : 0;
    (void)plat::FormatTextV(text + messageAt, kLineRoom - messageAt, format, args);
    std::memcpy(text + messageAt + std::strlen(text + messageAt), "\r\n", 3);
    return messageAt;
}

void ComposeLineF(char* text, bool prefix, double seconds, const char* format, ...) __attribute__((format(printf, 4, 5)));
void ComposeLineF(char* text, bool prefix, double seconds, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    (void)ComposeLine(text, prefix, seconds, format, args);
    va_end(args);
}

bool IsErrorLevel(uint32_t level) { return level == eReportError || level == eReportErrorRaw; }

} // namespace

CReporter* CReporter::GetInstance()
{
    return Instance(false);
}

bool CReporter::Exists()
{
    return g_instance.load() != nullptr;
}

CReporter* CReporter::Instance(bool forLogCall)
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance && !(forLogCall && g_deleting)) {
        // Published before its thread starts, so that the thread's own first line finds the log;
        // the wait for the thread keeps that line ahead of anything the caller does next.
        CReporter* log = new CReporter;
        g_instance = log;
        log->StartAndWait();
    }
    return g_instance;
}

void CReporter::DeleteInstance()
{
    CReporter* log = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_instanceLock);
        log = g_instance.exchange(nullptr);
        g_deleting = true;
    }
    g_logCalls.WaitForEarlierCalls();
    delete log;
    std::lock_guard<std::mutex> guard(g_instanceLock);
    g_deleting = false;
}

void CReporter::Forward(ReportLevel level, bool prefix, const char* format, va_list args)
{
    if (t_depth >= kMaxDepth)
        return;
    ++t_depth;
    {
        CCallsUnderWay::Call call(g_logCalls);
        CReporter* log = g_instance.load();
        if (!log)
            log = Instance(true);
        if (log)
            log->Report(level, prefix, format, args);
    }
    --t_depth;
}

#define OLIX_FORWARD(level, prefix)       \
    va_list args;                         \
    va_start(args, format);               \
    Forward(level, prefix, format, args); \
    va_end(args)

void CReporter::LogDiagnostic(const char* format, ...) { OLIX_FORWARD(eReportDiag, true); }
void CReporter::LogInfo(const char* format, ...) { OLIX_FORWARD(eReportInfo, true); }
void CReporter::LogNotice(const char* format, ...) { OLIX_FORWARD(eReportNotice, true); }
void CReporter::LogError(const char* format, ...) { OLIX_FORWARD(eReportError, true); }
void CReporter::LogErrorRaw(const char* format, ...) { OLIX_FORWARD(eReportErrorRaw, false); }

CReporter::CReporter()
{
    std::snprintf(m_Name, sizeof m_Name, "%s", "Reporter");
    m_Priority = 2;
    m_StackSize = 0x10000;
    m_bWaitForGo = 0;
}

void CReporter::StartAndWait()
{
    Start();
    std::unique_lock<std::mutex> guard(m_holdLock);
    m_holdChanged.wait(guard, [this] { return m_running; });
}

CReporter::~CReporter()
{
    RequestStop();
    Hold(false);
    m_queue.Stop();
    Stop(false);
    delete m_listener.load();
}

void CReporter::Report(ReportLevel level, bool prefix, const char* format, va_list args)
{
    ReportRecord record{};
    record.level = level;
    const double seconds = CTimeBase::GetInstance()->GetElapsedSeconds(); // makes the time base for any line
    const size_t messageAt = ComposeLine(record.text, prefix, seconds, format, args);

    {
        CCallsUnderWay::Call call(m_lineCalls);
        if (const ListenerBinding* binding = m_listener.load())
            binding->listener(binding->context, level, record.text);
        if (!m_bStop)
            WriteToFiles(level, record.text, messageAt, seconds);
    }
    if (!m_queue.Add(record, kCopiesPerWake))
        m_lost = 1;
}

void CReporter::WriteToFiles(ReportLevel level, const char* line, size_t messageAt, double seconds)
{
    if (!IsErrorLevel(level)) {
        WriteLine(level, line);
        return;
    }
    const std::string_view message(line + messageAt, std::strlen(line + messageAt) - 2); // without CR LF
    // Decided under the lock, written after it: a write may itself log (a full queue), and that
    // line comes back here.
    CRepeatedErrors::Verdict verdict{};
    {
        std::lock_guard<std::mutex> guard(m_repeatLock);
        verdict = m_repeats.Admit(level, message, seconds);
    }
    WriteRepeats(verdict, seconds);
    if (verdict.write)
        WriteLine(level, line);
}

void CReporter::ReportRepeats()
{
    CCallsUnderWay::Call call(m_lineCalls);
    CRepeatedErrors::Verdict verdict{};
    {
        std::lock_guard<std::mutex> guard(m_repeatLock);
        verdict = m_repeats.TakeRepeats();
    }
    WriteRepeats(verdict, CTimeBase::GetInstance()->GetElapsedSeconds());
}

void CReporter::WriteRepeats(const CRepeatedErrors::Verdict& verdict, double seconds)
{
    if (verdict.repeats == 0)
        return;
    char line[ReportRecord::kTextCapacity];
    ComposeLineF(line, verdict.repeatsLevel != eReportErrorRaw, seconds, "Repeated %u more times: %s",
                       verdict.repeats, verdict.repeated.c_str());
    WriteLine(static_cast<ReportLevel>(verdict.repeatsLevel), line);
}

void CReporter::WriteLine(ReportLevel level, const char* line)
{
    if (CLogFile* main = m_mainLog.load(); main && level != eReportDiag)
        main->WriteText(line);
    if (CLogFile* diagnostic = m_diagnosticLog.load();
        diagnostic && level == eReportDiag && CConfigManager::GetInstance()->m_DiagEnable.Value() != 0)
        diagnostic->WriteText(line);
    CLogFile* error = m_errorLog.load();
    if (!error || !IsErrorLevel(level))
        return;
    if (level == eReportErrorRaw) {
        error->WriteText(line);
        return;
    }
    // The date goes in front; the line is cut before its CR LF, never after, so that a long error
    // line still ends its line in the file.
    char stamp[32];
    FormatUtcStamp(stamp, sizeof stamp);
    size_t body = std::strlen(line) - 2;
    size_t room = ReportRecord::kTextCapacity - 1 - std::strlen(stamp) - 1 - 2;
    char errorLine[ReportRecord::kTextCapacity];
    (void)plat::FormatText(errorLine, sizeof errorLine, "%s %.*s\r\n", stamp, static_cast<int>(std::min(body, room)), line);
    error->WriteText(errorLine);
}

void CReporter::SetListener(Listener listener, void* context)
{
    std::lock_guard<std::mutex> guard(m_listenerLock);
    const ListenerBinding* earlier = m_listener.exchange(listener ? new ListenerBinding{listener, context} : nullptr);
    if (earlier) {
        m_lineCalls.WaitForEarlierCalls();
        delete earlier;
    }
}

void CReporter::Replace(std::atomic<CLogFile*>& target, CLogFile* file)
{
    CLogFile* earlier = target.exchange(file);
    if (earlier && earlier != file)
        m_lineCalls.WaitForEarlierCalls();
}

void CReporter::Hold(bool hold)
{
    {
        std::lock_guard<std::mutex> guard(m_holdLock);
        m_held = hold;
    }
    m_holdChanged.notify_all();
}

void CReporter::WaitWhileHeld()
{
    std::unique_lock<std::mutex> guard(m_holdLock);
    m_holdChanged.wait(guard, [this] { return !m_held; });
}

void CReporter::Run()
{
    {
        std::lock_guard<std::mutex> guard(m_holdLock);
        m_running = true;
    }
    m_holdChanged.notify_all();
    while (!m_bStop) {
        WaitWhileHeld();
        ReportRecord record;
        if (!m_queue.Remove(record))
            continue;
        if (m_lost && m_queue.IsEmpty()) {
            std::fputs("Reporter Queue Full: message(s) lost.\r\n", stdout);
            std::fflush(stdout);
            m_lost = 0;
        }
    }
}

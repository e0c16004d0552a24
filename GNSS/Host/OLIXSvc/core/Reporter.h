#pragma once
// The service's one log. Every component writes its lines through the five level operations. A
// line is formatted in the caller's thread (narrow UTF-8 printf formats, "%s" for text), prefixed
// with the seconds since the time base began, ended with CR LF, and queued as a text record to up
// to three log files (main, diagnostic, error) whose file writer puts it on disk. A copy goes
// through the log's own queue to its "Reporter" thread, which reports copies the queue refused.
// Identical error lines in a burst reach the files once, with their count (RepeatedErrors.h); the
// listener sees every line.
#include "Host/OLIXSvc/core/CallsUnderWay.h"
#include "Host/OLIXSvc/core/CopyRing.h"
#include "Host/OLIXSvc/core/RepeatedErrors.h"
#include "Host/OLIXSvc/core/ThreadedClass.h"

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <mutex>

class CLogFile;

enum ReportLevel : uint32_t {
    eReportDiag = 1,
    eReportInfo = 2,
    eReportNotice = 3,
    eReportError = 4,
    eReportErrorRaw = 5,
};

struct ReportRecord {
    static constexpr size_t kTextCapacity = 256;
    char text[kTextCapacity];
    uint32_t level;
};

class CReporter : public CThreadedClass {
public:
    // Receives every finished line (prefix and CR LF included) in the logging thread; lets tools
    // and tests see the log without reading files.
    using Listener = void (*)(void* context, uint32_t level, const char* text);

    // The log, made (and its thread started) on first use.
    static CReporter* GetInstance();
    // Whether the log is made, without making it.
    static bool Exists();
    // Ends the log; it waits for the log calls under way, and those made meanwhile are dropped
    // (they never make a new log).
    static void DeleteInstance();

    static void LogDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void LogNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void LogErrorRaw(const char* format, ...) __attribute__((format(printf, 1, 2)));

    void Report(ReportLevel level, bool prefix, const char* format, va_list args);

    // The setters below return once no log call uses what they replaced, so the caller may then
    // free it; they must not be called from inside a log call (a listener).
    void SetListener(Listener listener, void* context);
    // The files the lines go to; set by the service once it has opened them, null for none.
    void SetMainLog(CLogFile* file) { Replace(m_mainLog, file); }
    void SetErrorLog(CLogFile* file) { Replace(m_errorLog, file); }
    void SetDiagnosticLog(CLogFile* file) { Replace(m_diagnosticLog, file); }
    // Writes the count of error lines held back and not yet reported; before the files are detached.
    void ReportRepeats();

    // Holds the "Reporter" thread before it takes its next record, or lets it go on (tests and
    // diagnostics of the lost-copy report).
    void Hold(bool hold);
    // Whether copies were lost and not yet reported.
    bool HasLostCopies() const { return m_lost != 0; }

protected:
    void Run() override;

private:
    CReporter();
    ~CReporter() override;

    // The log, made unless it exists or (for a log call) is being deleted.
    static CReporter* Instance(bool forLogCall);
    static void Forward(ReportLevel level, bool prefix, const char* format, va_list args);

    // A listener with its context, published as one.
    struct ListenerBinding {
        Listener listener;
        void* context;
    };

    void StartAndWait();
    void Replace(std::atomic<CLogFile*>& target, CLogFile* file);
    void WriteToFiles(ReportLevel level, const char* line, size_t messageAt, double seconds);
    void WriteLine(ReportLevel level, const char* line);
    void WriteRepeats(const CRepeatedErrors::Verdict& verdict, double seconds);
    void WaitWhileHeld();

    static constexpr uint32_t kCopyCapacity = 128;
    // The thread only takes the copies off its ring, so a line wakes it only once half the ring is
    // in use: most lines then cost no thread switch, and the other half still takes a burst while
    // the thread wakes. The ring takes no lock, so a line costs no system call either.
    static constexpr uint32_t kCopiesPerWake = kCopyCapacity / 2;

    CCopyRing<ReportRecord, kCopyCapacity> m_queue;
    std::atomic<uint32_t> m_lost{0};
    CCallsUnderWay m_lineCalls; // calls passing a line to the listener and the files
    std::atomic<CLogFile*> m_mainLog{nullptr};
    std::atomic<CLogFile*> m_errorLog{nullptr};
    std::atomic<CLogFile*> m_diagnosticLog{nullptr};
    std::mutex m_repeatLock; // error lines are rare: they pass the repeat check one at a time
    CRepeatedErrors m_repeats;
    std::mutex m_listenerLock; // one SetListener at a time
    std::atomic<const ListenerBinding*> m_listener{nullptr};
    std::mutex m_holdLock;
    std::condition_variable m_holdChanged;
    bool m_held = false;
    bool m_running = false;
};

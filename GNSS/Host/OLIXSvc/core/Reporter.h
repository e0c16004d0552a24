#pragma once
// The service's one log. Every component writes its lines through the five level operations; a line
// is formatted in the caller's thread (narrow UTF-8 printf formats, "%s" for text).
#include <cstdarg>
#include <cstdint>

enum ReportLevel : uint32_t {
    eReportDiag = 1,
    eReportInfo = 2,
    eReportNotice = 3,
    eReportError = 4,
    eReportErrorRaw = 5,
};

class CReporter {
public:
    // Receives every finished line (prefix and CR LF included) in the logging thread; lets tools
    // and tests see the log without reading files.
    using Listener = void (*)(void* context, uint32_t level, const char* text);

    static CReporter* GetInstance();
    static void DeleteInstance();

    static void LogDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void LogNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void LogErrorRaw(const char* format, ...) __attribute__((format(printf, 1, 2)));

    void Report(ReportLevel level, bool prefix, const char* format, va_list args);
    void SetListener(Listener listener, void* context);

private:
    CReporter() = default;
    Listener m_listener = nullptr;
    void* m_listenerContext = nullptr;
};

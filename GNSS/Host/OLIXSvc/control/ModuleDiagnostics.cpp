// What the module reports about itself: error reports go to the log (with a hex dump of their data)
// and a fatal one restarts the receiver; performance reports are appended to "BMHist.txt".
#include "Host/OLIXSvc/control/ReceiverStateManager.h"

#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"
#include "Host/OLIXSvc/receiver/PacketRecord.h"
#include "Host/OLIXSvc/wire/TextFormat.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace {

// Each byte prints as "%02x ", which is three characters, so a line of 10 bytes fills 30 of the 31
// characters of the dump buffer.
constexpr uint32_t kBytesPerDumpLine = 10;
constexpr size_t kLineCapacity = 500;
// Sub ids of the performance packet; any other sub id opens and closes the file without writing to
// it.
constexpr uint32_t kHistogram = 0;
constexpr uint32_t kTimers = 1;

// Writes one line of at most kLineCapacity - 1 characters; longer text is cut.
void WriteLine(CFileObject& file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteLine(CFileObject& file, const char* format, ...)
{
    char line[kLineCapacity];
    va_list args;
    va_start(args, format);
    (void)FormatTextV(line, sizeof line, format, args);
    va_end(args);
    (void)file.Write(line, static_cast<uint32_t>(std::strlen(line)), 0);
}

void WriteHistogram(CFileObject& file, const PerformanceHistogram& histogram)
{
    WriteLine(file, "<Histogram>\r\n");
    // The module's bin count is capped at kMaxBins, so the loop stays inside the bins array.
    const uint32_t bins = std::min(histogram.binCount, PerformanceHistogram::kMaxBins);
    for (uint32_t i = 0; i < bins; ++i)
        WriteLine(file, "%d ", static_cast<int>(histogram.bins[i]));
    WriteLine(file, "\r\n</Histogram>\r\n");
}

void WriteTimers(CFileObject& file, const PerformanceTimers& timers)
{
    WriteLine(file, "<Timer>\r\n");
    WriteLine(file, "%40s %12s %10s %10s %10s\r\n", "Name", "Num", "Min", "Max", "Mean");
    // Times print in units of timeUnit: with timeUnit 1000, a maximum of 2500 prints as 2.5.
    const double scale = 1.0 / timers.timeUnit;
    const uint8_t count = std::min(timers.timerCount, PerformanceTimers::kMaxTimers);
    for (uint8_t i = 0; i < count; ++i) {
        const PerformanceTimer& timer = timers.timers[i];
        char name[PerformanceTimer::kMaxName + 1];
        std::memcpy(name, timer.name, sizeof name);
        // The name field need not end in a terminator, so the copy is cut at kMaxName before %40s
        // reads it.
        name[PerformanceTimer::kMaxName] = '\0';
        WriteLine(file, "%40s %12d %10.1f %10.1f %10.1f\r\n", name, static_cast<int>(timer.samples),
            timer.minimum * scale, timer.maximum * scale, timer.mean * scale);
    }
    WriteLine(file, "\r\n</Timer>\r\n");
}

} // namespace

void CReceiverStateManager::DumpErrorPacket(const COLIXPacketBase& packet)
{
    char description[256];
    (void)packet.Describe(description, sizeof description);
    CReporter::LogError("%s", description);
    const auto* error = RecordOf<ErrorRecord>(packet);
    // Only binary data is dumped: without a record, with no data, or with the text flag set, the
    // description alone is logged.
    if (!error || error->dataLength == 0 || error->textFlag != 0)
        return;
    const uint32_t length = std::min<uint32_t>(error->dataLength, ErrorRecord::kMaxData);
    CReporter::LogError("Error Data Dump of %d bytes (hex):", static_cast<int>(length));
    for (uint32_t start = 0; start < length; start += kBytesPerDumpLine) {
        char line[kBytesPerDumpLine * 3 + 1] = {};
        size_t used = 0;
        // Each dump line covers bytes start to start + 9, and used grows by three per byte; with
        // 23 bytes the lines hold 10, 10 and 3 of them.
        for (uint32_t i = start; i < std::min(length, start + kBytesPerDumpLine); ++i)
            used += static_cast<size_t>(FormatText(line + used, sizeof line - used, "%02x ", error->data[i]));
        CReporter::LogErrorRaw("%s", line);
    }
}

void CReceiverStateManager::FatalErrorReset()
{
    CReporter::LogError("CReceiverStateManager:: OLIX Fatal error -> Resetting receiver");
    // A fatal error resets the receiver with clearState false.
    ResetReceiver(false);
}

void CReceiverStateManager::WritePerformanceReport(const COLIXPacketBase& packet)
{
    const auto* report = RecordOf<PerformanceRecord>(packet);
    if (!report)
        return;
    // The report file sits in the configured log directory, joined to it with a backslash.
    char path[300];
    (void)FormatText(path, sizeof path, "%s\\%s", CConfigManager::GetInstance()->m_LogFileDir.Value(), "BMHist.txt");
    // Opened for appending, so each report follows the earlier ones; when the file cannot be
    // opened the report is dropped.
    CFileObject* file = OpenPooledFile(path, "ab", 0);
    if (!file)
        return;
    if (packet.GetSubId() == kHistogram)
        WriteHistogram(*file, report->histogram);
    else if (packet.GetSubId() == kTimers)
        WriteTimers(*file, report->timers);
    (void)file->Close();
}

/*
 * Drives a conversation with the boot monitor through a CSerialMonitorLink, which Open creates
 * over the given port and CloseLink destroys. Loading first raises the line speed, checks the
 * image header's addresses against the RAM ranges of the latest memory report, then sends the
 * image in data frames. Booting and flashing build on loading: afterwards they ask the monitor to
 * run the image or to flash it from DDR. The boot report and memory report that the link stored
 * are read back here, so until a memory report arrives every address except 0 counts as outside
 * RAM.
 */
#include "Host/OLIXSvc/boot/MonitorSession.h"

#include "Host/OLIXSvc/boot/ModuleBootReport.h"
#include "Platform/Intervals.h"

#include <algorithm>
#include <cstdarg>
#include <new>
#include <vector>

namespace {

// The pointer must reach at least ModuleBootReport::kSize bytes, because the span is built with
// that fixed extent.
ModuleBootReport Decoded(const uint8_t* bytes)
{
    return ModuleBootReport::Decode(std::span<const uint8_t, ModuleBootReport::kSize>(bytes, ModuleBootReport::kSize));
}

// Casts for the log's %d conversions.
int Int(uint32_t value)
{
    return static_cast<int>(value);
}

} // namespace

bool CMonitorSession::Open(CSerialHandler* port, BootLogSink log, BootProgressSink progress, BootStop stop)
{
    // A second Open while a link exists returns false; CloseLink must come first.
    if (m_link)
        return false;
    m_port = port;
    m_log = std::move(log);
    m_progress = std::move(progress);
    m_stop = stop;
    // The port is dereferenced, so it must not be null. False comes back when the link cannot be
    // allocated. m_port is kept for the later speed change.
    m_link.reset(new (std::nothrow) CSerialMonitorLink(*port, m_log, m_progress, m_stop));
    return m_link != nullptr;
}

void CMonitorSession::CloseLink()
{
    m_link.reset();
}

void CMonitorSession::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    BootLogV(m_log, format, args);
    va_end(args);
}

uint32_t CMonitorSession::GetMemoryReport()
{
    if (!m_link)
        return 2;
    // Connects afresh with up to 5 s for the boot report; the memory reply is stored by the link
    // and read back through Memory().
    uint32_t result = m_link->Connect(5000, false);
    if (result != 0)
        return result;
    result = m_link->Command(eRequestMemoryInfo, 500);
    if (result != 0) {
        Log("PM:Failed to get Memory Report (%d)", static_cast<int>(result));
        return result;
    }
    const auto& memory = m_link->Memory();
    Log("PM:SRAM: 0x%08X 0x%X", memory.sramBase, memory.sramSize);
    Log("PM:DDR:  0x%08X 0x%X", memory.ddrBase, memory.ddrSize);
    return 0;
}

uint32_t CMonitorSession::IsInRam(uint32_t address) const
{
    if (!m_link)
        return 2;
    const auto& m = m_link->Memory();
    const auto inside = [address](uint32_t base, uint32_t size) {
        // Widened to 64 bits so base + size cannot wrap. With base 0x1000 and size 0x100, 0x1100
        // still counts as inside. Before any memory report both ranges are 0/0, so only address 0
        // is inside.
        return address >= base && uint64_t{address} <= uint64_t{base} + size;
    };
    return inside(m.sramBase, m.sramSize) || inside(m.ddrBase, m.ddrSize) ? 0 : 2;
}

uint32_t CMonitorSession::ChangeSpeed(uint32_t baud)
{
    if (!m_link)
        return 3;
    Log("PM:Sending ChangeSpeed %d", static_cast<int>(baud));
    const uint32_t result = m_link->Command(eRequestChangeSpeed, 2000, baud);
    if (result == 0) {
        (void)m_port->Configure(baud, 8, 0, 0);
        (void)m_stop.Sleep(plat::IntervalMs("MonitorSpeedPause", 100)); // the monitor's line settles
    }
    Log("PM:SpeedUpMonitor Result %d", static_cast<int>(result));
    // Returns the sync's result, not the speed change's. A refused change is only logged, and the
    // sync then runs at the unchanged speed.
    return m_link->Command(eRequestSyncAck, 2000);
}

uint32_t CMonitorSession::LoadImage(std::FILE* file, const uint8_t* data, uint32_t size, uint32_t loadAddress,
                                    bool isApplication)
{
    FirmwareImageHeader header;
    if (size == 0 || ReadImageHeader(file, data, size, &header) != 0) {
        Log("PM:load: Bad Image");
        return 2;
    }
    if (!m_link)
        return 3;
    // Progress is reset to 0, with first argument 0, before any block is sent.
    if (m_progress)
        m_progress(0, 0);
    Log("PM:Changing monitor baudrate to %d", static_cast<int>(kMonitorBaud));
    if (const uint32_t result = ChangeSpeed(kMonitorBaud); result != 0) {
        Log("PM:Failed to change monitor baudrate (%d)", static_cast<int>(result));
        return result;
    }
    // This is the report stored when the link connected; only the part for the image kind being
    // loaded is logged.
    const ModuleBootReport report = Decoded(m_link->BootReport().data());
    const ModuleBootReport::Image& image = isApplication ? report.application : report.bootLoader;
    Log("PM:Status: %s 0x%02X %d v%d.%d.%d", isApplication ? "App" : "BtLdr", image.status, Int(image.identifier),
        Int(image.Major()), Int(image.Minor()), Int(image.Build()));
    Log("PM:Load  Addr: 0x%08X", header.loadAddress);
    Log("PM:Start Addr: 0x%08X", header.startAddress);
    // Only the header's addresses are checked; the data goes to the loadAddress argument.
    if (IsInRam(header.startAddress) != 0) {
        Log("PM:Invalid Start Address 0x%08X!", header.startAddress);
        return 2;
    }
    if (IsInRam(header.loadAddress) != 0) {
        Log("PM:Invalid Load Address 0x%08X!", header.loadAddress);
        return 2;
    }
    // An end before the load address would wrap the image size round to almost nothing.
    if (IsInRam(header.endAddress) != 0 || header.endAddress < header.loadAddress) {
        Log("PM:Invalid End Address 0x%08X!", header.endAddress);
        return 2;
    }
    // Other images are sent whole. An application sends only header.ImageSize() bytes, which may
    // not exceed the size given.
    uint32_t amount = size;
    if (isApplication) {
        amount = header.ImageSize();
        Log("PM:Image Size: 0x%08X", amount);
        if (amount > size) {
            Log("PM:New Image size is larger than the loaded image! 0x%08X != 0x%08X", amount, size);
            return 2;
        }
    }
    std::vector<uint8_t> chunk(CSerialMonitorLink::kMaxData);
    // Example: amount 40000 goes out as 16384, 16384 and 7232 bytes at offsets 0, 16384 and 32768.
    // Progress reports 0, 40 and 81, because each report is the share sent before that block,
    // computed in 64 bits.
    for (uint32_t offset = 0; offset < amount; offset += CSerialMonitorLink::kMaxData) {
        const uint32_t n = std::min(CSerialMonitorLink::kMaxData, amount - offset);
        uint32_t result = 2;
        // A stop request is honoured between blocks, never inside one.
        if (m_stop.Requested())
            result = 1;
        else if (!file)
            result = m_link->SendData(data + offset, loadAddress + offset, n, 2000);
        else if (std::fread(chunk.data(), 1, n, file) == n)
            result = m_link->SendData(chunk.data(), loadAddress + offset, n, 2000);
        if (m_progress)
            m_progress(0, static_cast<uint32_t>(uint64_t{offset} * 100 / amount));
        Log("PM:SendData: 0x%08X %d %s (%d)", loadAddress + offset, static_cast<int>(n), result == 0 ? "OK" : "Failed",
            static_cast<int>(result));
        // The first failed or stopped block ends the load with that block's result.
        if (result != 0)
            return result;
    }
    Log("PM:Successfully loaded image");
    return 0;
}

uint32_t CMonitorSession::BootImage(std::FILE* file, const uint8_t* /*data*/, uint32_t size, uint32_t flashAddress)
{
    FirmwareImageHeader header;
    // Booting reads only from a file; data is ignored.
    if (size == 0 || !file || ReadImageHeader(file, nullptr, size, &header) != 0) {
        Log("PM:boot: Bad Image");
        return 2;
    }
    if (!m_link)
        return 3;
    Log("PM:Booting image at 0x%08X/0x%08X", header.loadAddress, flashAddress);
    // The image is loaded to the address its own header names.
    uint32_t result = LoadImage(file, nullptr, size, header.loadAddress, true);
    if (result != 0)
        Log("PM:Failed load! (%d)", static_cast<int>(result));
    else if ((result = m_link->Command(eRequestRunApp, 2000, header.loadAddress, flashAddress)) != 0)
        Log("PM:Failed RequestRunApp! (%d)", static_cast<int>(result));
    // Whichever step failed, the monitor is then asked for JTag mode. That request's own failure
    // is only logged, and the first error is returned. A successful RunApp leaves the link
    // disconnected.
    if (result != 0) {
        if (const uint32_t jtag = m_link->Command(eRequestJTagMode, 500); jtag != 0)
            Log("PM:Failed RequestJTagMode!(%d)", static_cast<int>(jtag));
        return result;
    }
    Log("PM:Successfully booted image");
    return 0;
}

uint32_t CMonitorSession::FlashImage(std::FILE* file, const uint8_t* data, uint32_t size, bool isApplication,
                                     uint32_t flashAddress, uint32_t timeoutMs)
{
    FirmwareImageHeader header;
    if (size == 0 || ReadImageHeader(file, data, size, &header) != 0) {
        Log("PM:flash: Bad Image");
        return 2;
    }
    if (!m_link)
        return 3;
    Log("PM:Flashing image of size %d to 0x%08X", static_cast<int>(size), flashAddress);
    // A 'G' application status stops flashing before anything is sent.
    if (Decoded(m_link->BootReport().data()).application.status == 'G') {
        Log("PM:Flash not available");
        return 2;
    }
    // The DDR base comes from the latest memory report and is 0 until one arrives. The image is
    // staged there, then FlashApp is sent with that base, flashAddress and size.
    const uint32_t ddrBase = m_link->Memory().ddrBase;
    if (const uint32_t result = LoadImage(file, data, size, ddrBase, isApplication); result != 0)
        return result;
    if (const uint32_t result = m_link->Command(eRequestFlashApp, timeoutMs, ddrBase, flashAddress, size); result != 0) {
        Log("PM:Failed RequestFlashApp! (%d)", static_cast<int>(result));
        (void)m_stop.Sleep(1000);
        return result;
    }
    Log("PM:Successfully flashed image");
    return 0;
}

uint32_t CMonitorSession::ValidateBootReport(const FirmwareImageHeader& header, const uint8_t* bootReport,
                                             bool isApplication)
{
    const ModuleBootReport report = Decoded(bootReport);
    const bool marker = header.marker == FirmwareImageHeader::kMarker;
    if (isApplication) {
        const ModuleBootReport::Image& app = report.application;
        // For the application, the status, the marker, the identifier, the whole version word, all
        // three dates and value must all match.
        const bool valid = app.status == 'A' && marker && app.identifier == header.identifier &&
                           app.version == header.version && report.date1 == header.date1 &&
                           report.date2 == header.date2 && report.date3 == header.date3 && report.value == header.value;
        Log("PM:Validate BootReport (App): %s, 0x%X", valid ? "True" : "False", app.status);
        Log("PM:CompareApp: (%d, %d), (v%d.%d.%d, v%d.%d.%d), (%d, %d), (%d, %d), (%d, %d), (%d, %d)",
            Int(app.identifier), Int(header.identifier), Int(app.Major()), Int(app.Minor()), Int(app.Build()),
            Int(header.Major()), Int(header.Minor()), Int(header.Build()), Int(report.date1), Int(header.date1),
            Int(report.date2), Int(header.date2), Int(report.date3), Int(header.date3), Int(report.value),
            Int(header.value));
        return valid ? 0 : 2;
    }
    const ModuleBootReport::Image& loader = report.bootLoader;
    // A boot loader status of 'H' returns 5 at once, with no comparison and no log.
    if (loader.status == 'H')
        return 5;
    // The boot loader is judged on status, marker, identifier and version only; the dates and
    // value in the report are compared only for the application.
    const bool valid = loader.status == 'A' && marker && loader.identifier == header.identifier &&
                       loader.version == header.version;
    Log("PM:Validate BootReport (BtLdr): %s, 0x%X", valid ? "True" : "False", loader.status);
    Log("PM:CompareBoot: (%d, %d), (v%d.%d.%d, v%d.%d.%d)", Int(loader.identifier), Int(header.identifier),
        Int(loader.Major()), Int(loader.Minor()), Int(loader.Build()), Int(header.Major()), Int(header.Minor()),
        Int(header.Build()));
    return valid ? 0 : 2;
}

uint32_t CMonitorSession::QueryBoardTable(uint8_t table, MonitorFrame* reply, uint32_t* length)
{
    *length = 0;
    // length is cleared first, so every failure leaves it 0. A link that exists but is not
    // connected also gives 3.
    if (!m_link || !m_link->IsConnected())
        return 3;
    // The table number goes as p1. Every frame seen while waiting is copied into reply, so on
    // success it holds the 0xA8 answer.
    const uint32_t result = m_link->Command(eRequestBoardTable, 1000, table, 0, 0, reply);
    if (result != 0)
        return result;
    // An answer for a different table than the one asked for gives 2.
    if (m_link->BoardTable().table != table)
        return 2;
    *length = m_link->BoardTable().length;
    return 0;
}

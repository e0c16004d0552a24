#pragma once
// The boot monitor link over the module's boot serial port. Host frames carry their length and sum
// high byte first: start 0x01, 0xA2 request {request byte, p1, p2, p3 little-endian} or 0xA4 data
// {address, length, bytes}, sum, end 0x04. Replies are read with CMonitorFrameParser; text frames
// from the monitor are logged as "MM:%s" and progress frames go to the progress sink whatever the
// wait expects.
#include "Host/OLIXSvc/boot/ModuleBootReport.h"
#include "Host/OLIXSvc/boot/BootSinks.h"
#include "Host/OLIXSvc/boot/MonitorFrameParser.h"
#include "Host/OLIXSvc/boot/MonitorLink.h"
#include "Host/OLIXSvc/comms/Port.h"

#include <array>
#include <functional>
#include <vector>

class CSerialMonitorLink : public CMonitorLink {
public:
    static constexpr uint32_t kMaxData = 16384;
    static constexpr size_t kBootReportSize = ModuleBootReport::kSize;

    CSerialMonitorLink(CPort& port, BootLogSink log, BootProgressSink progress, BootStop stop = {});

    uint32_t Connect(uint32_t timeoutMs, bool alreadyConnected) override;
    uint32_t ConnectMini(uint32_t timeoutMs) override;
    uint32_t Command(uint32_t request, uint32_t timeoutMs, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0,
                     MonitorFrame* reply = nullptr) override;
    uint32_t WaitAck(uint32_t timeoutMs) override;
    uint32_t SendData(const uint8_t* data, uint32_t address, uint32_t length, uint32_t timeoutMs) override;

    // Writes one host frame; false when a part could not be written.
    bool WriteFrame(uint8_t id, const uint8_t* data, uint32_t length);
    uint32_t WaitReply(uint32_t timeoutMs, uint32_t expectedId, MonitorFrame* reply);

    const std::array<uint8_t, kBootReportSize>& BootReport() const { return m_bootReport; }
    struct MemoryReport {
        uint32_t sramBase = 0, sramSize = 0, ddrBase = 0, ddrSize = 0;
    };
    const MemoryReport& Memory() const { return m_memory; }
    struct BoardTableAnswer {
        uint8_t table = 0;
        uint16_t length = 0;
    };
    const BoardTableAnswer& BoardTable() const { return m_boardTable; }

private:
    // Reads what arrived within 10 ms into the parser; false when the port cannot wait.
    bool Receive();
    // Hands each frame received to `take` until it gives a result other than pending (0xFFFFFFFF),
    // the time-out passes (1) or the port fails (2).
    uint32_t Wait(uint32_t timeoutMs, const std::function<uint32_t(const MonitorFrame&)>& take);
    void StoreBootReport(const MonitorFrame& frame);
    void LogText(const MonitorFrame& frame);

    CMonitorFrameParser m_parser;
    BootLogSink m_log;
    BootProgressSink m_progress;
    std::array<uint8_t, kBootReportSize> m_bootReport{};
    MemoryReport m_memory;
    BoardTableAnswer m_boardTable;
    CPort& m_port;
    BootStop m_stop;
    std::vector<uint8_t> m_transmit; // the data header and up to kMaxData bytes
};

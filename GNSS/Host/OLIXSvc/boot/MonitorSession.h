#pragma once
// The service's side of one conversation with the module's boot monitor over the boot serial port:
// memory report, line speed, loading an image into the module's RAM in data frames, running it,
// having it programmed into flash, comparing the module's boot report with an image header, and the
// sensor board's tables. Results as the link's; 3 when there is no (connected) link.
#include "Host/OLIXSvc/boot/BootSinks.h"
#include "Host/OLIXSvc/boot/FirmwareImageHeader.h"
#include "Host/OLIXSvc/boot/SerialMonitorLink.h"
#include "Host/OLIXSvc/comms/SerialHandler.h"

#include <cstdio>
#include <memory>

class CMonitorSession {
public:
    static constexpr uint32_t kMonitorBaud = 923076;

    bool Open(CSerialHandler* port, BootLogSink log, BootProgressSink progress, BootStop stop = {});
    void CloseLink();
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    uint32_t GetMemoryReport();
    uint32_t ChangeSpeed(uint32_t baud);
    // An image is an open file read from its start, or else `data` of `size` bytes.
    uint32_t LoadImage(std::FILE* file, const uint8_t* data, uint32_t size, uint32_t loadAddress, bool isApplication);
    uint32_t BootImage(std::FILE* file, const uint8_t* data, uint32_t size, uint32_t flashAddress);
    uint32_t FlashImage(std::FILE* file, const uint8_t* data, uint32_t size, bool isApplication,
                        uint32_t flashAddress, uint32_t timeoutMs);
    uint32_t ValidateBootReport(const FirmwareImageHeader& header, const uint8_t* bootReport, bool isApplication);
    uint32_t QueryBoardTable(uint8_t table, MonitorFrame* reply, uint32_t* length);
    // 0 inside the module's SRAM or DDR (both ends included), 2 outside.
    uint32_t IsInRam(uint32_t address) const;

    CSerialMonitorLink* Link() { return m_link.get(); }

private:
    CSerialHandler* m_port = nullptr;
    std::unique_ptr<CSerialMonitorLink> m_link;
    BootLogSink m_log;
    BootProgressSink m_progress;
    BootStop m_stop;
};

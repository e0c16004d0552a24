#pragma once
// The service's link to the module's boot monitor: connecting to a freshly started monitor,
// requests with their replies, and image data frames. Result codes: 0 success, 1 time-out (or a
// stop request), 2 refused, not connected, not sent or unsupported, 3 not supported by this link.
#include <cstdint>

struct MonitorFrame;

enum MonitorRequest : uint32_t {
    eRequestSyncAck = 0,
    eRequestRunApp = 1,
    eRequestFlashApp = 2,
    eRequestJTagMode = 3,
    eRequestChangeSpeed = 4,
    eRequestMemoryInfo = 5,
    eRequestInvalidateFlashApp = 9,
    eRequestBoardTable = 10,
};

class CMonitorLink {
public:
    virtual ~CMonitorLink() = default;

    // Waits for the monitor's boot report, then exchanges an acknowledgement.
    virtual uint32_t Connect(uint32_t timeoutMs, bool alreadyConnected) = 0;
    // Waits for the acknowledgement of a monitor started from flash.
    virtual uint32_t ConnectMini(uint32_t /*timeoutMs*/) { return 3; }
    virtual uint32_t Disconnect()
    {
        m_connected = false;
        return 0;
    }
    virtual uint32_t Command(uint32_t request, uint32_t timeoutMs, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0,
                             MonitorFrame* reply = nullptr) = 0;
    virtual uint32_t WaitAck(uint32_t timeoutMs) = 0;
    virtual uint32_t SendData(const uint8_t* data, uint32_t address, uint32_t length, uint32_t timeoutMs) = 0;

    bool IsConnected() const { return m_connected; }

protected:
    bool m_connected = false;
};

#pragma once
// A PC program on a serial client port in monitor mode, as the tests play it: it speaks only the
// wire protocol (module frames of its own making, PcMonitorPackets.h) and reads the acknowledgements.
#include "Devices/PcMonitorPackets.h"
#include "Host/OLIXSvc/comms/tests/PtyClient.h"

#include <deque>
#include <optional>
#include <string>

namespace controltest {

class PcMonitorClient {
public:
    struct Ack {
        uint8_t id = 0, subId = 0, success = 0;
        pcmonitor::Bytes frame; // as it came over the line
    };

    explicit PcMonitorClient(porttest::PtyClient& line) : m_line(line) {}

    bool Send(uint8_t id, uint8_t subId, const pcmonitor::Bytes& payload);
    // The next acknowledgement (module packet 17/0); nothing when none came within the time-out.
    // Bytes of other protocols that were under way before monitor mode are passed over.
    std::optional<Ack> NextAck(int timeoutMs = 20000);
    // Sends a packet and returns the success of its acknowledgement (-1 when none came).
    int Exchange(uint8_t id, uint8_t subId, const pcmonitor::Bytes& payload);
    // Header, data in blocks, footer with the file's sum (or `sum`); the footer's success, -1 when a
    // step went unanswered or the header was refused.
    int SendFile(const std::string& name, const std::string& bytes, std::optional<uint32_t> sum = std::nullopt);

private:
    porttest::PtyClient& m_line;
    pcmonitor::Bytes m_received;
    std::deque<Ack> m_acks;
};

} // namespace controltest

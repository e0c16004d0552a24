/*
 * Plays a PC program on a monitor-mode line over a pseudo-terminal, building module frames with
 * the device encoder and writing them as one string per packet. Incoming bytes build up in
 * m_received across calls. Finished acknowledgement frames wait in m_acks until asked for, so an
 * acknowledgement read early is not lost. Exchange pairs a send with the next acknowledgement, and
 * SendFile runs a whole transfer as a chain of Exchange calls, stopping at the first step that is
 * not answered as expected.
 */
#include "PcMonitorClient.h"

#include "Devices/ModuleFrameEncoder.h"

#include <algorithm>
#include <chrono>

namespace controltest {

namespace {
constexpr size_t kBlock = 1000; // data bytes per packet, well below the largest a frame carries
}

bool PcMonitorClient::Send(uint8_t id, uint8_t subId, const pcmonitor::Bytes& payload)
{
    const auto frame = devices::EncodeModuleFrame(id, subId, payload);
    return m_line.Write(std::string(frame.begin(), frame.end()));
}

std::optional<PcMonitorClient::Ack> PcMonitorClient::NextAck(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_acks.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        // The read asks for one byte at a time, with only the time left, so the loop checks the
        // deadline again after every byte or empty read.
        const std::string byte = m_line.Read(1, static_cast<int>(left.count()));
        if (byte.empty())
            continue;
        m_received.push_back(static_cast<uint8_t>(byte[0]));
        size_t consumed = 0;
        // Only complete frames are split off; any frame that is not 17/0 with a 7-byte payload is
        // dropped here, so bytes of other protocols never reach m_acks.
        for (const auto& frame : devices::SplitModuleFrames(m_received, &consumed)) {
            const auto content = devices::ReadModuleFrame(frame);
            if (content && content->id == 17 && content->subId == 0 && content->payload.size() == 7)
                m_acks.push_back({content->payload[0], content->payload[1], content->payload[2], frame});
        }
        // Only consumed bytes are removed, so a frame still arriving stays at the front for the
        // next byte.
        m_received.erase(m_received.begin(), m_received.begin() + static_cast<std::ptrdiff_t>(consumed));
    }
    Ack ack = m_acks.front();
    m_acks.pop_front();
    return ack;
}

int PcMonitorClient::Exchange(uint8_t id, uint8_t subId, const pcmonitor::Bytes& payload)
{
    if (!Send(id, subId, payload))
        return -1;
    const auto ack = NextAck();
    // An acknowledgement for another id or subId still uses up that acknowledgement and gives -1.
    return ack && ack->id == id && ack->subId == subId ? ack->success : -1;
}

int PcMonitorClient::SendFile(const std::string& name, const std::string& bytes, std::optional<uint32_t> sum)
{
    if (Exchange(250, 0, pcmonitor::Header(name)) != 1)
        return -1;
    // Blocks of at most kBlock bytes: 2500 bytes go as 1000, 1000 and 500, and an empty file sends
    // no data packets, only header and footer.
    for (size_t at = 0; at < bytes.size(); at += kBlock) {
        const std::string block = bytes.substr(at, kBlock);
        // A data block must be answered with success 0, while the header needs 1.
        if (Exchange(250, 1, pcmonitor::Data(pcmonitor::Bytes(block.begin(), block.end()))) != 0)
            return -1;
    }
    return Exchange(250, 2, pcmonitor::Footer(sum.value_or(pcmonitor::SumOf(bytes))));
}

} // namespace controltest

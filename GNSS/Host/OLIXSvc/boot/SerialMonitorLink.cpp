/*
 * Speaks the monitor's framing over a CPort. WriteFrame builds host frames, Receive feeds arriving
 * bytes to a CMonitorFrameParser, and Wait polls in 10 ms steps, handing each parsed frame to a
 * callback until it returns something other than kPending. Command sends a request built from
 * kRequests and waits for that row's reply identifier. Connect waits for the boot report before
 * its sync, and SendData sends one data block and then waits for the acknowledgement. Replies
 * leave their content in m_bootReport, m_memory and m_boardTable, which the accessors return.
 */
#include "Host/OLIXSvc/boot/SerialMonitorLink.h"

#include "Host/OLIXSvc/core/ElapsedTimer.h"
#include "Platform/LittleEndian.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t kPurgeReceive = 10; // receive abort and clear
constexpr uint32_t kPurgeAll = 15;
constexpr uint32_t kReadLimit = 2048;
constexpr size_t kTextLimit = 256;
// Not a result code; Wait keeps going while a callback returns it.
constexpr uint32_t kPending = 0xFFFFFFFF;

struct RequestRow {
    uint32_t request;
    uint8_t code;
    uint8_t parameters; // how many of p1, p2, p3 the frame carries; the rest are sent as 0
    uint32_t replyId;
};

// A request number not found in this table makes Command return 2.
constexpr RequestRow kRequests[] = {
    {eRequestSyncAck, 0x90, 0, 0xA3},    {eRequestRunApp, 0x91, 2, 0xA3},      {eRequestFlashApp, 0x9F, 3, 0xA3},
    {eRequestJTagMode, 0x92, 0, 0xA3},   {eRequestChangeSpeed, 0x99, 1, 0xA3}, {eRequestMemoryInfo, 0x9D, 0, 0xA5},
    {eRequestInvalidateFlashApp, 0x9C, 1, 0xA3}, {eRequestBoardTable, 0x98, 1, 0xA8},
};

} // namespace

CSerialMonitorLink::CSerialMonitorLink(CPort& port, BootLogSink log, BootProgressSink progress, BootStop stop) :
    m_log(std::move(log)), m_progress(std::move(progress)), m_port(port), m_stop(stop), m_transmit(8 + kMaxData)
{
}

bool CSerialMonitorLink::WriteFrame(uint8_t id, const uint8_t* data, uint32_t length)
{
    // Example: identifier 0xA2, length 13 and a payload of 0x90 then zeros sum to 0xA2 + 0x00 +
    // 0x0D + 0x90 = 0x13F, so the tail is 01 3F 04. Only the low 16 bits are sent.
    uint32_t sum = id + (length >> 8 & 0xFF) + (length & 0xFF);
    for (uint32_t i = 0; i < length; ++i)
        sum += data[i];
    const uint8_t head[4] = {0x01, id, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    const uint8_t tail[3] = {static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum), 0x04};
    // Writing stops at the first failed part, and an empty payload skips the middle write.
    return m_port.Write(head, sizeof head) && (length == 0 || m_port.Write(data, length)) &&
           m_port.Write(tail, sizeof tail);
}

bool CSerialMonitorLink::Receive()
{
    if (m_port.WaitForData(10) < 0)
        return false;
    const int32_t waiting = m_port.GetRxCount();
    // Only a negative wait is a failure; when nothing is waiting, the call still returns true.
    if (waiting <= 0)
        return true;
    uint8_t buffer[kReadLimit];
    // At most 2048 bytes are read per call; anything more is left for a later call.
    const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(waiting), kReadLimit);
    // A failed read feeds nothing to the parser but still returns true.
    if (m_port.Read(buffer, count))
        m_parser.Parse({buffer, count});
    return true;
}

void CSerialMonitorLink::LogText(const MonitorFrame& frame)
{
    // The length field is trusted only as far as the frame and the line reach.
    if (frame.payload.size() < 3)
        return;
    // Byte 0 is skipped, bytes 1-2 give the length, and the text starts at byte 3. Example: a
    // 10-byte payload declaring 50 yields 7 characters.
    const size_t declared = plat::LoadLe<uint16_t>(&frame.payload[1]);
    const size_t length = std::min({declared, frame.payload.size() - 3, kTextLimit});
    const std::string text(frame.payload.begin() + 3, frame.payload.begin() + 3 + static_cast<std::ptrdiff_t>(length));
    BootLog(m_log, "MM:%s", text.c_str());
}

uint32_t CSerialMonitorLink::Wait(uint32_t timeoutMs, const std::function<uint32_t(const MonitorFrame&)>& take)
{
    const CElapsedTimer clock;
    uint32_t result = kPending;
    // The clock starts on entry, so the time spent in every pass counts against the time-out.
    while (result == kPending) {
        if (!Receive())
            return 2;
        MonitorFrame frame;
        // Frames after the deciding one stay queued until the parser is reset.
        while (result == kPending && m_parser.Take(frame))
            result = take(frame);
        // The time-out wins over a reply taken in the same pass.
        if (clock.GetElapsedSeconds() * 1000.0 >= timeoutMs || m_stop.Requested())
            result = 1;
    }
    return result;
}

void CSerialMonitorLink::StoreBootReport(const MonitorFrame& frame)
{
    // A payload shorter than 24 bytes overwrites only its own length; the remaining bytes keep the
    // previous report.
    std::copy_n(frame.payload.begin(), std::min(frame.payload.size(), m_bootReport.size()), m_bootReport.begin());
}

uint32_t CSerialMonitorLink::WaitReply(uint32_t timeoutMs, uint32_t expectedId, MonitorFrame* reply)
{
    return Wait(timeoutMs, [&](const MonitorFrame& frame) {
        const auto& p = frame.payload;
        if (frame.id == 0xA7 && p.size() >= 3 && m_progress)
            m_progress(p[0], plat::LoadLe<uint16_t>(&p[1]));
        else if (frame.id == 0xA9)
            LogText(frame);
        // Every frame, expected or not, is copied, so *reply ends up holding the last frame seen.
        if (reply)
            *reply = frame;
        if (frame.id != expectedId)
            return kPending;
        switch (frame.id) {
        case 0xA1:
            StoreBootReport(frame);
            return 0u;
        case 0xA3:
            // An acknowledgement whose payload byte 0 is 1 gives 0; anything else, an empty
            // payload included, gives 2.
            return !p.empty() && p[0] == 1 ? 0u : 2u;
        case 0xA5:
            // Memory or board answers that are too short are ignored, and the wait goes on.
            if (p.size() < 16)
                return kPending;
            m_memory = {plat::LoadLe<uint32_t>(&p[0]), plat::LoadLe<uint32_t>(&p[4]), plat::LoadLe<uint32_t>(&p[8]), plat::LoadLe<uint32_t>(&p[12])};
            return 0u;
        case 0xA8:
            if (p.size() < 3)
                return kPending;
            m_boardTable = {p[0], plat::LoadLe<uint16_t>(&p[1])};
            return 0u;
        default:
            return 0u;
        }
    });
}

uint32_t CSerialMonitorLink::Command(uint32_t request, uint32_t timeoutMs, uint32_t p1, uint32_t p2, uint32_t p3,
                                     MonitorFrame* reply)
{
    (void)m_port.Purge(kPurgeReceive);
    // Old bytes and half-parsed frames are dropped before the checks, even when the command is
    // then refused.
    m_parser.Reset();
    const auto row = std::find_if(std::begin(kRequests), std::end(kRequests),
                                  [request](const RequestRow& r) { return r.request == request; });
    if (!m_connected || row == std::end(kRequests))
        return 2;
    const uint32_t parameters[3] = {p1, p2, p3};
    // Always 13 bytes: the request byte, then three little-endian words, with the unused ones left
    // 0. Example: ChangeSpeed 923076 puts 0xE15C4 as C4 15 0E 00 in bytes 1-4.
    uint8_t payload[13] = {row->code};
    for (uint8_t i = 0; i < row->parameters; ++i)
        plat::StoreLe<uint32_t>(payload + 1 + 4 * i, parameters[i]);
    if (!WriteFrame(0xA2, payload, sizeof payload))
        return 2;
    MonitorFrame local;
    const uint32_t result = WaitReply(timeoutMs, row->replyId, reply ? reply : &local);
    // After a successful RunApp or JTagMode the link counts as disconnected, so later commands
    // return 2 until Connect is called.
    if (result == 0 && (request == eRequestRunApp || request == eRequestJTagMode))
        (void)Disconnect();
    return result;
}

uint32_t CSerialMonitorLink::Connect(uint32_t timeoutMs, bool alreadyConnected)
{
    if (!alreadyConnected) {
        m_parser.Reset();
        (void)m_port.Purge(kPurgeReceive);
        // Text frames are logged while waiting; any other frame that arrives before the boot
        // report fails the connect with 2.
        const uint32_t result = Wait(timeoutMs, [this](const MonitorFrame& frame) {
            if (frame.id == 0xA9) {
                LogText(frame);
                return kPending;
            }
            if (frame.id != 0xA1)
                return 2u;
            StoreBootReport(frame);
            (void)m_port.Purge(kPurgeAll);
            // Anything received after the report is discarded before the sync is sent.
            m_parser.Reset();
            return 0u;
        });
        if (result != 0)
            return result;
    }
    // Set before the sync, so the link stays marked connected even if the sync fails.
    m_connected = true;
    return Command(eRequestSyncAck, 2000);
}

uint32_t CSerialMonitorLink::ConnectMini(uint32_t timeoutMs)
{
    // Waits only for an acknowledgement and leaves the connected flag as it was.
    const uint32_t result = WaitAck(timeoutMs);
    if (result != 0)
        BootLog(m_log, "Connect failed! (%d)", static_cast<int>(result));
    return result;
}

uint32_t CSerialMonitorLink::WaitAck(uint32_t timeoutMs)
{
    MonitorFrame reply;
    return WaitReply(timeoutMs, 0xA3, &reply);
}

uint32_t CSerialMonitorLink::SendData(const uint8_t* data, uint32_t address, uint32_t length, uint32_t timeoutMs)
{
    // m_transmit has room for 8 header bytes plus kMaxData, so a larger block is refused with 2
    // before anything is written.
    if (!m_connected || length > kMaxData)
        return 2;
    plat::StoreLe<uint32_t>(m_transmit.data(), address);
    plat::StoreLe<uint32_t>(m_transmit.data() + 4, length);
    std::copy_n(data, length, m_transmit.data() + 8);
    if (!WriteFrame(0xA4, m_transmit.data(), 8 + length))
        return 2;
    return WaitAck(timeoutMs);
}

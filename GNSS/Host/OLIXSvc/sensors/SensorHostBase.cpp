/*
 * Runs one device-host thread over a wait table of enable, disable, stop and port-data slots plus
 * any custom events a subclass adds in its constructor. Each wake-up is dispatched, then the
 * subclass's StateMachine takes one step from the state it last returned. SendCommand records the
 * send tick and clears the held acknowledgement, DispatchFrame fills it, and CheckAck or
 * CheckAnswer read it on later steps.
 */
#include "Host/OLIXSvc/sensors/SensorHostBase.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"
#include "Platform/Clock.h"
#include "Platform/Event.h"
#include "Platform/Power.h"
#include "Platform/Wait.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// Power states in which the device must be left alone.
constexpr const char* kPassingStates[] = {"suspend", "resuming", "reboot", "coldreboot", "unattended"};

} // namespace

// The port-data slot holds an event this object owns until OpenDevicePort succeeds; the thread
// name is cut to fit m_Name.
CSensorHostBase::CSensorHostBase(const char* threadName, const char* enableEventName, const char* disableEventName,
                                 senslink::Engine engine, CPort* devicePort)
    : m_subscribers(engine), m_devicePort(devicePort ? devicePort : &m_serialPort)
{
    std::snprintf(m_Name, sizeof m_Name, "%s", threadName);
    m_ownPortDataEvent = plat::CreateEvent(false, false);
    m_handles[eEnableSlot] = plat::CreateEvent(false, false, enableEventName);
    m_handles[eDisableSlot] = plat::CreateEvent(false, false, disableEventName);
    m_handles[eStopSlot] = plat::CreateEvent(false, false);
    m_handles[ePortDataSlot] = m_ownPortDataEvent;
}

CSensorHostBase::~CSensorHostBase()
{
    StopHost();
    // Each handle is released once by its holder; the port's own data event stays the port's.
    m_handles[ePortDataSlot] = m_ownPortDataEvent;
    if (m_serialPort.IsOpen())
        m_serialPort.Close();
}

bool CSensorHostBase::StartHost()
{
    // An acknowledgement from a previous run must not answer this run's first command; the
    // previous state -1 makes the first pass count as entered.
    m_Ack.received = 0;
    m_CurrentState = 0;
    m_PreviousState = -1;
    // A stop signal that no thread took (the host was stopped while not running) would end this
    // start at once.
    if (!m_hThread)
        (void)plat::ResetEvent(m_handles[eStopSlot]);
    return Start();
}

bool CSensorHostBase::StopHost()
{
    (void)plat::SetEvent(m_handles[eStopSlot]);
    // Stop(true) waits for the thread only after the stop event has woken it, even if it was
    // blocked with an infinite timeout.
    return Stop(true);
}

void CSensorHostBase::Run()
{
    // Clients that subscribed while no thread ran set events that nobody took: the demand is read, and
    // one held at the start gets its first step at once instead of at the next event.
    bool enabled = m_subscribers.Wanted();
    bool stepAtOnce = enabled;
    bool running = true;
    uint32_t waitTimeoutMs = plat::INFINITE;
    while (running) {
        // Taken before the wait, so the step after a transition sees entered whatever woke the
        // thread.
        const bool entered = m_CurrentState != m_PreviousState;
        m_PreviousState = m_CurrentState;
        // Only the first pass may use a zero timeout (std::exchange clears the flag), so a demand
        // held at start steps the machine at once; later passes use the state's waitTimeoutMs, and
        // WAIT_TIMEOUT reaches the machine as timedOut.
        const uint32_t result = plat::WaitForMultipleObjects(static_cast<uint32_t>(m_handleCount), m_handles, false,
                                                             std::exchange(stepAtOnce, false) ? 0 : waitTimeoutMs);
        switch (result) {
        case plat::WAIT_OBJECT_0 + eEnableSlot:
        case plat::WAIT_OBJECT_0 + eDisableSlot:
            enabled = m_subscribers.Wanted();
            break;
        case plat::WAIT_OBJECT_0 + eStopSlot:
            running = false;
            break;
        case plat::WAIT_OBJECT_0 + ePortDataSlot:
            HandleOLIXPacket();
            break;
        // Custom types sit at their event's slot index, so the offset from WAIT_OBJECT_0 indexes
        // m_customTypes directly; anything outside the custom slots, such as a timeout, goes on to
        // the step.
        default:
            if (result >= plat::WAIT_OBJECT_0 + eFirstCustomSlot &&
                result < plat::WAIT_OBJECT_0 + static_cast<uint32_t>(m_handleCount))
                HandleCustomEvent(m_customTypes[result - plat::WAIT_OBJECT_0]);
            break;
        }
        if (running)
            m_CurrentState =
                StateMachine(m_CurrentState, entered, enabled, result == plat::WAIT_TIMEOUT, waitTimeoutMs);
    }
}

int CSensorHostBase::HandleOLIXPacket()
{
    // Reads in chunks of at most kReadChunk: 5000 waiting bytes are read as 4096 then 904; a
    // failed read ends the call.
    for (int32_t waiting = m_devicePort->GetRxCount(); waiting > 0;) {
        const uint32_t chunk = std::min<uint32_t>(static_cast<uint32_t>(waiting), kReadChunk);
        if (!m_devicePort->Read(m_readBuffer, chunk))
            break;
        for (uint32_t used = 0; used < chunk;) {
            uint32_t consumed = 0;
            // consumed counts the bytes the parser took; a pass that takes nothing and yields no
            // frame ends the chunk so the loop cannot spin.
            const OLIXRawPacket* frame = m_parser.ParseData(m_readBuffer + used, chunk - used, &consumed);
            used += consumed;
            if (frame)
                DispatchFrame(*frame);
            else if (consumed == 0)
                break;
        }
        waiting -= static_cast<int32_t>(chunk);
    }
    return 1;
}

void CSensorHostBase::DispatchFrame(const OLIXRawPacket& frame)
{
    CByteReader reader(frame.data, std::min<uint32_t>(frame.length, OLIXRawPacket::kDataCapacity), true);
    if (frame.id != kAckId) {
        HandleOLIXPacket(reader, static_cast<uint8_t>(frame.id), static_cast<uint8_t>(frame.subId));
        return;
    }
    AckRecord ack{};
    // An acknowledgement that fails to parse leaves the held one as it was.
    if (!ParseAckPayload(ack, reader))
        return;
    m_Ack = {ack.ackId, ack.ackSubId, ack.status, ack.reason, 1};
    CReporter::LogInfo("CSensorHostBase::HandleOLIXPacket - Ack status=%d reason=%d", ack.status,
                       static_cast<int>(ack.reason));
}

void CSensorHostBase::SendCommand(uint8_t id, uint8_t subId)
{
    // Cleared first, so an earlier command's acknowledgement cannot be taken for this one.
    m_Ack.received = 0;
    CByteWriter& writer = m_CommandPacket.Writer();
    writer.BeginOLIXPacket(id, subId);
    (void)writer.EndOLIXPacket(); // a frame without payload always fits
    m_LastCommandTick = plat::GetTickCount();
    WriteDevice(writer.Data(), writer.Length());
}

void CSensorHostBase::WriteDevice(const uint8_t* data, uint32_t length)
{
    m_devicePort->Write(data, length);
}

int CSensorHostBase::CheckAck(uint8_t id, uint8_t subId, uint8_t& timedOut, uint8_t& status)
{
    // Set whether or not an acknowledgement is held; exactly 1000 ms after the send is not yet
    // late.
    timedOut = plat::GetTickCount() - m_LastCommandTick > kAckTimeoutMs;
    if (!m_Ack.received)
        return 0;
    if (m_Ack.id != id || m_Ack.subId != subId) {
        // Dropped so that a stale acknowledgement of another command cannot match later.
        m_Ack.received = 0;
        return 0;
    }
    status = m_Ack.status;
    return 1;
}

int CSensorHostBase::CheckAnswer(uint8_t id, uint8_t subId)
{
    uint8_t timedOut = 0, status = 0;
    // A zero status counts as refused, the same as no answer within the timeout.
    if (CheckAck(id, subId, timedOut, status))
        return status ? 1 : -1;
    return timedOut ? -1 : 0;
}

int CSensorHostBase::IsDeviceSuspendingOrResuming()
{
    std::string name;
    uint32_t flags = 0;
    (void)plat::GetSystemPowerState(name, flags);
    CReporter::LogInfo("CSensorHostBase:StateMachine - IsDeviceSuspendingOrResuming, power state = %s, flags = 0x%x",
                       name.c_str(), flags);
    // The name must equal a listed state exactly; any other name counts as not passing. Each call
    // writes a log line.
    return std::find(std::begin(kPassingStates), std::end(kPassingStates), name) != std::end(kPassingStates);
}

int CSensorHostBase::HandleOLIXPacket(CByteReader&, uint8_t, uint8_t)
{
    return 0;
}

int32_t CSensorHostBase::StateMachine(int32_t, bool, bool&, bool, uint32_t&)
{
    return 0;
}

void CSensorHostBase::HandleCustomEvent(int32_t) {}

plat::Handle CSensorHostBase::AddCustomEvent(int32_t type, std::string_view name)
{
    // Four fixed slots and ten entries leave room for five custom events in slots 4 to 8; at count
    // 9 the call is refused, so slot 9 stays unused.
    if (m_handleCount + 1 >= kMaxHandles)
        return {};
    m_customTypes[m_handleCount] = type;
    m_handles[m_handleCount] = plat::CreateEvent(false, false, name);
    return m_handles[m_handleCount++];
}

bool CSensorHostBase::OpenDevicePort(uint8_t number, const char* prefix, uint8_t dataBits, uint8_t parity,
                                     uint8_t stopBits)
{
    if (!m_serialPort.Open(number, kBaudRate, dataBits, parity, stopBits, prefix))
        return false;
    // Switched only after a successful open; a failed open keeps the host's own event in the slot.
    m_handles[ePortDataSlot] = m_serialPort.GetRxEvent();
    return true;
}

void CSensorHostBase::CloseDevicePort()
{
    // Switched back before closing, so the table does not keep the closed port's event.
    m_handles[ePortDataSlot] = m_ownPortDataEvent;
    m_serialPort.Close();
}

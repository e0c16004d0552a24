/*
 * Runs the rangefinder as a state machine on top of CSensorHostBase. Custom events set flags and a
 * counter that StateMachine reads on each step. Each set-up and shut-down state sends one command
 * on entry and then follows its answer through CommandStep. All commands are built in the single
 * m_CommandPacket, so each frame must be sent before the next one is begun. Range packets are
 * decoded in HandleOLIXPacket and passed to the manager with their time converted to milliseconds.
 */
#include "Host/OLIXSvc/sensors/LaserHost.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/PlatformPackets.h"
#include "Host/OLIXSvc/sensors/CalibrationRegistry.h"
#include "Platform/Clock.h"
#include "Platform/Device.h"
#include "Platform/Event.h"
#include "Platform/LastError.h"
#include "Platform/Registry.h"
#include "Platform/SerialComm.h"
#include "Platform/Thread.h"
#include "Platform/Wait.h"

#include <algorithm>

namespace {

constexpr const char* kReceiverKey = "System\\Receiver";
constexpr uint8_t kPortNumber = 1;
constexpr const char* kPortPrefix = "MME";
// These are the waits handed back through waitTimeoutMs: 1000 ms for data while running and while
// waiting out a suspend or resume, and 100 ms between command steps.
constexpr uint32_t kDataTimeoutMs = 1000;
constexpr uint32_t kStepMs = 100;
// This pause is slept after a USB reset and after a failed port open.
constexpr uint32_t kPauseMs = 1000;
// These bytes are sent as the power-override payload for on and for off.
constexpr uint8_t kOverrideOn = 23;
constexpr uint8_t kOverrideOff = 7;
// These are the I/O control codes sent to the host controller, the prepare call first and then the
// reset.
constexpr uint32_t kUsbPrepareControl = 0x00223C08;
constexpr uint32_t kUsbResetControl = 0x00223C04;

} // namespace

// The prepare call's result is ignored, so only the reset call decides the return. A controller
// that cannot be opened gives false.
bool ResetAccessoryUsbPort()
{
    std::unique_ptr<plat::Device> controller = plat::OpenDevice("HCD1:");
    if (!controller)
        return false;
    const uint32_t one = 1;
    (void)plat::DeviceIoControl(controller.get(), kUsbPrepareControl, &one, sizeof one, nullptr, 0, nullptr);
    return plat::DeviceIoControl(controller.get(), kUsbResetControl, nullptr, 0, nullptr, 0, nullptr);
}

// The pointer type is read before any event can arrive. Each custom event is registered with its
// type so that HandleCustomEvent can switch on it.
CLaserHost::CLaserHost(CSensorManager* manager, CPort* devicePort)
    : CSensorHostBase("LaserHost", "LASERHOST:EnableLaserEngine", "LASERHOST:DisableLaserEngine",
                      senslink::Engine::eRange, devicePort),
      m_pManager(manager), m_PointerType(ReadPointerType())
{
    (void)AddCustomEvent(eSetPointer, "LASERHOST:SetPointer");
    (void)AddCustomEvent(ePowerOverrideOn, "LASERHOST:PwrOverride_Enable");
    (void)AddCustomEvent(ePowerOverrideOff, "LASERHOST:PwrOverride_Disable");
    // The resume event is registered without a name, and its handle is kept so that
    // ReceiverResumed can signal it.
    m_hResumedEvent = AddCustomEvent(eReceiverResumed, {});
    (void)AddCustomEvent(eSuspend, "LASERHOST:SystemSuspendEvent");
}

CLaserHost::~CLaserHost()
{
    // StopHost runs while the members it may use are still alive.
    StopHost();
}

void CLaserHost::ReceiverResumed()
{
    (void)plat::SetEvent(m_hResumedEvent);
}

int32_t CLaserHost::ReadPointerType()
{
    plat::RegKey key;
    uint32_t type = 0;
    // Any failure, whether opening the key or reading the value, falls back to 1, the same as the
    // member's initial value.
    if (key.Open(plat::HKEY_LOCAL_MACHINE, kReceiverKey) != plat::ERROR_SUCCESS ||
        key.GetDword("LaserPtrType", type) != plat::ERROR_SUCCESS)
        return 1;
    return static_cast<int32_t>(type);
}

bool CLaserHost::HandleInit_Port()
{
    if (OpenDevicePort(kPortNumber, kPortPrefix, 8, plat::ODDPARITY, plat::ONESTOPBIT))
        return true;
    // GetLastError is read right after the failed open, so the logged code belongs to that open.
    CReporter::LogInfo("CLaserHost::HandleInit_Port - Port open failure gle=0x%x", plat::GetLastError());
    return false;
}

CByteWriter& CLaserHost::BeginCommand(uint8_t id, uint8_t subId)
{
    // All commands share this one writer, so a frame must go out through SendBuilt before the next
    // BeginCommand.
    CByteWriter& writer = m_CommandPacket.Writer();
    writer.BeginOLIXPacket(id, subId);
    return writer;
}

void CLaserHost::SendBuilt()
{
    CByteWriter& writer = m_CommandPacket.Writer();
    (void)writer.EndOLIXPacket();
    m_LastCommandTick = plat::GetTickCount();
    WriteDevice(writer.Data(), writer.Length());
}

void CLaserHost::SendPointerWidth(uint32_t width)
{
    // The width goes out as 16 bits, so a registry value of 70000 is sent as 4464.
    BeginCommand(kPointerConfigId, kPointerWidthSubId).PutU16(static_cast<uint16_t>(width));
    SendBuilt();
}

void CLaserHost::SendPointerPattern(const uint8_t* bytes, size_t length)
{
    CByteWriter& writer = BeginCommand(kPointerConfigId, kPointerPatternSubId);
    // At most 128 bytes are copied, whatever length is asked for.
    for (size_t i = 0; i < std::min(length, kPatternCapacity); ++i)
        writer.PutU8(bytes[i]);
    SendBuilt();
}

void CLaserHost::SendPowerOverride(bool on)
{
    BeginCommand(kPointerConfigId, kPowerOverrideSubId).PutU8(on ? kOverrideOn : kOverrideOff);
    SendBuilt();
}

// This returns 0 in every case, whether the packet was handled, refused or unknown.
int CLaserHost::HandleOLIXPacket(CByteReader& reader, uint8_t id, uint8_t subId)
{
    if (id == kRangeId) {
        if (!ParseRangePayload(m_RangeRecord, reader)) {
            CReporter::LogError("CLaserHost::HandleOLIXPacket - range packet too short, refused");
            return 0;
        }
        // The value 0xFFFFFFFF means no measurement and becomes -1, and any other value1 is
        // converted to float as it stands.
        const float range = m_RangeRecord.value1 == kNoMeasurement ? -1.0f : static_cast<float>(m_RangeRecord.value1);
        // The time word counts tenths of a millisecond.
        const uint32_t timeMs = (m_RangeRecord.value0 + 5) / 10;
        m_pManager->HandleRangeData(timeMs, range, static_cast<float>(m_RangeRecord.value2));
    } else if (id == kDebugTextId) {
        if (ParseDebugStringPayload(m_DebugRecord, reader, subId))
            CReporter::LogInfo("CLaserHost::HandleOLIXPacket - Dbg \"%s\"", m_DebugRecord.text);
    } else {
        CReporter::LogInfo("CLaserHost::HandleOLIXPacket - unknown OLIX packet %d/%d", id, subId);
    }
    return 0;
}

void CLaserHost::HandleCustomEvent(int32_t type)
{
    switch (type) {
    case eSetPointer:
        m_PointerType = ReadPointerType();
        // The flag makes the next running step go back through ePointerWidth and resend the
        // pointer set-up.
        m_SetPointer = 1;
        break;
    case ePowerOverrideOn:
        // The first request only stops the rangefinder; a further one opens the port to send it.
        if (++m_PowerOverrideCount > 1) {
            (void)HandleInit_Port();
            SendPowerOverride(true);
        }
        break;
    case ePowerOverrideOff:
        // The count is decremented first, so going from 2 to 1 sends "off" and closes the port.
        // Going from 1 to 0 only lets eOverride return to idle.
        if (--m_PowerOverrideCount > 0) {
            SendPowerOverride(false);
            CloseDevicePort();
        }
        break;
    case eReceiverResumed:
        // This only flags the reset, which then happens in eIdle or forces eClose from eRunning.
        m_UsbResetPending = 1;
        CReporter::LogInfo("CLaserHost::HandleCustomEvent - saw GNSS resume event");
        break;
    case eSuspend:
        // The flag is cleared on the next entry to eIdle, and while it is set eRunning goes to
        // eMeasureOff.
        m_Suspend = 1;
        break;
    default:
        break;
    }
}

void CLaserHost::PublishState(int32_t state)
{
    plat::RegKey key;
    const uint32_t value = static_cast<uint32_t>(state);
    // The state is written only when the key already exists, and a failed write is ignored.
    if (key.Open(plat::HKEY_LOCAL_MACHINE, kReceiverKey) == plat::ERROR_SUCCESS)
        (void)key.SetValue("LaserState", plat::REG_DWORD, &value, sizeof value);
}

// A CheckAnswer result of 1 moves on to `next`, -1 gives up through eClose, and anything else
// stays in the state. The entry step returns without checking.
int32_t CLaserHost::CommandStep(int32_t state, bool entered, int32_t next, uint8_t id, uint8_t subId)
{
    if (entered)
        return state;
    switch (CheckAnswer(id, subId)) {
    case 1:
        return next;
    case -1:
        if (state == eMeasureOff)
            CReporter::LogInfo("CLaserHost:StateMachine - eOLX_MEAS_SET_OFF, no response, exit!");
        else if (state == ePointerOff)
            CReporter::LogInfo("CLaserHost:StateMachine - eOLX_PTR_SET_OFF, no response, exit!");
        return eClose;
    default:
        return state;
    }
}

int32_t CLaserHost::StateMachine(int32_t state, bool entered, bool& enabled, bool timedOut, uint32_t& waitTimeoutMs)
{
    // The state number is published on each entry, before the state acts.
    if (entered)
        PublishState(state);
    switch (state) {
    case eIdle:
        // Idle waits without a timeout until an event arrives, unless a branch below sets a
        // shorter wait.
        waitTimeoutMs = plat::INFINITE;
        m_Suspend = 0;
        // An override outranks enabling, but it is taken only when no suspend or resume is in
        // progress.
        if (m_PowerOverrideCount > 0 && !IsDeviceSuspendingOrResuming())
            return eOverride;
        if (!enabled)
            return eIdle;
        if (IsDeviceSuspendingOrResuming()) {
            waitTimeoutMs = kDataTimeoutMs;
            CReporter::LogInfo("CLaserHost:StateMachine - Waiting till not suspending or resuming before enabling "
                               "sensors");
            return eIdle;
        }
        // The USB reset flagged by a resume happens here, just before the port is opened, and is
        // followed by a pause.
        if (m_UsbResetPending) {
            CReporter::LogInfo("CLaserHost:StateMachine - Reset accessory USB port");
            (void)ResetAccessoryUsbPort();
            plat::Sleep(kPauseMs);
            m_UsbResetPending = 0;
        }
        waitTimeoutMs = kStepMs;
        return eOpen;
    case eOpen:
        CReporter::LogInfo("CLaserHost::StateMachine - opening Laser port");
        if (HandleInit_Port())
            return ePoll;
        // Pausing before the return to idle spaces out the retries when the port keeps failing.
        plat::Sleep(kPauseMs);
        CReporter::LogInfo("CLaserHost:StateMachine - failed to open Laser port");
        return eIdle;
    case ePoll: {
        uint8_t pollTimedOut = 0, status = 0;
        // The poll is resent on each step until it is acknowledged. Pointer type 2 then sends the
        // width and pattern first, and other types go straight to setting the pointer.
        if (CheckAck(kPollId, 0, pollTimedOut, status))
            return m_PointerType == 2 ? ePointerWidth : ePointerSet;
        SendCommand(kPollId, 0);
        CReporter::LogInfo("CLaserHost:StateMachine - requested ACK");
        // Disabling during the poll leaves through eClose without the off commands, since
        // measurement has not been started yet.
        return enabled ? ePoll : eClose;
    }
    case ePointerWidth:
        if (entered) {
            (void)CalRegReadValue("PtrWidth", &m_PointerWidth, sizeof m_PointerWidth);
            CReporter::LogInfo("CLaserHost:StateMachine - eOLX_CAL_POINTER_WIDTH");
            // The width comes from the registry value "PtrWidth" each time this state is entered.
            SendPointerWidth(m_PointerWidth);
        }
        return CommandStep(state, entered, ePointerPattern, kPointerConfigId, kPointerWidthSubId);
    case ePointerPattern:
        if (entered) {
            uint16_t length = 0;
            // The length is taken only when the read succeeds, so a failed read keeps the earlier
            // length, which is 2 at first.
            if (CalRegReadValue("PtrPattern", m_PointerPattern, kPatternCapacity, &length))
                m_PointerPatternLength = length;
            CReporter::LogInfo("CLaserHost:StateMachine - eOLX_CAL_POINTER_PATTERN");
            SendPointerPattern(m_PointerPattern, static_cast<size_t>(m_PointerPatternLength));
        }
        return CommandStep(state, entered, ePointerSet, kPointerConfigId, kPointerPatternSubId);
    case ePointerSet:
        if (entered) {
            CReporter::LogInfo("CLaserHost:StateMachine - eOLX_COMMAND_POINTER_SET");
            // The pointer type serves as the command's sub-id, and the answer is checked against
            // that same sub-id.
            SendCommand(kPointerId, static_cast<uint8_t>(m_PointerType));
        }
        return CommandStep(state, entered, eMeasure, kPointerId, static_cast<uint8_t>(m_PointerType));
    case eMeasure: {
        if (entered) {
            CReporter::LogInfo("CLaserHost:StateMachine - eOLX_MEAS_SET_CONT");
            SendCommand(kMeasureId, 1);
        }
        // Reaching eRunning lengthens the wait to the data timeout and tells the manager that the
        // rangefinder is measuring.
        const int32_t next = CommandStep(state, entered, eRunning, kMeasureId, 1);
        if (next == eRunning) {
            waitTimeoutMs = kDataTimeoutMs;
            m_pManager->SetLaserState(1);
        }
        return next;
    }
    case eRunning:
        return Running(timedOut, enabled, waitTimeoutMs);
    case eOverride:
        // The host stays in this state until every override request is withdrawn.
        if (m_PowerOverrideCount != 0)
            return eOverride;
        waitTimeoutMs = kStepMs;
        return eIdle;
    case eMeasureOff:
        if (entered) {
            CReporter::LogInfo("CLaserHost:StateMachine - eOLX_MEAS_SET_OFF");
            SendCommand(kMeasureId, 0);
        }
        return CommandStep(state, entered, ePointerOff, kMeasureId, 0);
    case ePointerOff:
        if (entered) {
            // The manager is told that measuring has stopped when the pointer-off command goes
            // out, before its answer arrives.
            m_pManager->SetLaserState(0);
            CReporter::LogInfo("CLaserHost:StateMachine - eOLX_PTR_SET_OFF");
            SendCommand(kPointerId, 0);
        }
        return CommandStep(state, entered, eClose, kPointerId, 0);
    case eClose:
        // Every exit path ends here, including those that skip the off commands.
        CloseDevicePort();
        // A shut-down cut short by the rangefinder must not leave the calibration chosen for it on.
        if (m_pManager->LaserState())
            m_pManager->SetLaserState(0);
        return eIdle;
    default:
        return eIdle;
    }
}

// The running state's checks in their order; a later one overrides the state an earlier one chose.
int32_t CLaserHost::Running(bool timedOut, bool enabled, uint32_t& waitTimeoutMs)
{
    // A suspend or resume in progress holds off both the timeout exit and the client checks.
    const bool passing = IsDeviceSuspendingOrResuming() != 0;
    int32_t next = eRunning;
    if (timedOut) {
        if (passing) {
            // A timeout during a suspend or resume only marks the USB port for reset instead of
            // leaving.
            m_UsbResetPending = 1;
        } else {
            // With a reset pending, the off commands are skipped and the port is closed directly.
            next = m_UsbResetPending ? eClose : eMeasureOff;
            waitTimeoutMs = kStepMs;
            CReporter::LogInfo("CLaserHost:StateMachine - data not being received in running state, exiting...");
        }
    } else if (!passing) {
        if (!enabled) {
            waitTimeoutMs = kStepMs;
            next = m_UsbResetPending ? eClose : eMeasureOff;
        }
        // A pointer change goes back through ePointerWidth even for pointer types other than 2, so
        // the width and pattern are resent.
        if (m_SetPointer) {
            m_SetPointer = 0;
            waitTimeoutMs = kStepMs;
            next = m_UsbResetPending ? eClose : ePointerWidth;
        }
        // The override request is checked last of these, so it wins over a pointer change in the
        // same step.
        if (m_PowerOverrideCount > 0) {
            waitTimeoutMs = kStepMs;
            next = m_UsbResetPending ? eClose : eMeasureOff;
        }
    }
    // A suspend beats every other choice, including a pending USB reset, and leads to the off
    // commands even while the system is suspending.
    if (m_Suspend) {
        next = eMeasureOff;
        waitTimeoutMs = kStepMs;
    }
    return next;
}

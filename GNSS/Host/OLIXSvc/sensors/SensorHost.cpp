#include "Host/OLIXSvc/sensors/SensorHost.h"

#include "Host/OLIXSvc/core/LastUtcGpsOffset.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/ServiceEvents.h"
#include "Host/OLIXSvc/sensors/CalibrationRegistry.h"
#include "Host/OLIXSvc/sensors/CalibrationStore.h"
#include "Platform/Clock.h"
#include "Platform/Event.h"
#include "Platform/MessageQueue.h"
#include "Platform/PathMapper.h"
#include "Platform/Registry.h"
#include "Platform/SerialComm.h"
#include "Platform/Wait.h"

#include <cinttypes>
#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t kPortNumber = 4;
constexpr const char* kPortPrefix = "IUA";
constexpr uint32_t kDataTimeoutMs = 1000;
constexpr uint32_t kStepMs = 100;
constexpr int64_t kWeekMs = 604800000;

} // namespace

CSensorHost::CSensorHost(CSensorManager* manager, CPort* devicePort)
    : CSensorHostBase("SensorHost", "SENSORHOST:EnableSensorEngine", "SENSORHOST:DisableSensorEngine",
                      senslink::Engine::eSensor, devicePort),
      m_pManager(manager)
{
    plat::MsgQueueOptions options;
    options.flags = plat::MSGQUEUE_ALLOW_BROKEN;
    options.maxMessages = kServiceQueueDepth;
    options.maxMessageSize = sizeof(ServiceEventMessage);
    options.readAccess = false;
    m_hMessageQueue = plat::CreateMsgQueue(kServiceQueueName, options);
    (void)AddCustomEvent(eCalibrationChange, "SENSORHOST:CalibrationChangeNotification");
    m_hInitialOffEvent = AddCustomEvent(eInitialOffState, {});
}

CSensorHost::~CSensorHost()
{
    StopHost();
}

void CSensorHost::ReceiverInitialOff()
{
    (void)plat::SetEvent(m_hInitialOffEvent);
}

void CSensorHost::PostRunRequest(uint8_t event)
{
    const ServiceEventMessage message{event, kClientId};
    (void)plat::WriteMsgQueue(m_hMessageQueue, &message, sizeof message, 0, 0);
}

bool CSensorHost::HandleInit_Port()
{
    PostRunRequest(VQM_EventRxStart);
    return OpenDevicePort(kPortNumber, kPortPrefix, 8, plat::ODDPARITY, plat::ONESTOPBIT);
}

int CSensorHost::SendSensorConfig(uint8_t enable)
{
    // The answer to an earlier configuration must not stand for this one: the host would close the
    // port while the board still streams.
    m_Ack.received = 0;
    CByteWriter& writer = m_CommandPacket.Writer();
    writer.BeginOLIXPacket(kSensorConfigId, 0);
    writer.PutU8(enable);
    writer.PutU8(0);
    writer.PutU16(10);
    writer.PutU16(10);
    (void)writer.EndOLIXPacket();
    m_LastCommandTick = plat::GetTickCount();
    WriteDevice(writer.Data(), writer.Length());
    return 1;
}

int CSensorHost::HandleOLIXPacket(CByteReader& reader, uint8_t id, uint8_t subId)
{
    switch (id) {
    case kSensorDataId:
        if (!ParseSensorDataPayload(m_SampleRecord, reader))
            CReporter::LogError("CSensorHost::HandleOLIXPacket - sensor data refused, %u whole samples",
                                static_cast<unsigned>(m_SampleRecord.count));
        if (m_SampleRecord.count == 0)
            break;
        if (const std::optional<int64_t> time = PacketTime(static_cast<int32_t>(m_SampleRecord.samples[0].time))) {
            m_LastSampleTime = *time;
            (void)m_pManager->HandleSensorData(m_LastSampleTime, m_SampleRecord);
        }
        break;
    case kSensorConfigReportId:
        CReporter::LogInfo("SENSOR CFG");
        break;
    case kSensorCalibrationReportId:
        CReporter::LogInfo("SENSOR CALIBRATION");
        break;
    default:
        CReporter::LogInfo("CSensorHost::HandleOLIXPacket - unknown OLIX packet %d/%d", id, subId);
        break;
    }
    return 0;
}

std::optional<int64_t> CSensorHost::PacketTime(int32_t timeWord)
{
    // A board that is not yet counting its tick sends plain milliseconds, taken as they come; the next
    // ticked packet then takes the system time as its base.
    if (timeWord >= 0) {
        m_TimeSync = 1;
        return timeWord;
    }
    // Negated in 64 bits: the most negative word has no 32-bit opposite. A tick the board cannot count
    // is a garbled word; taken, it would look like a wrap and put every later sample a cycle late.
    const int64_t wideTick = -static_cast<int64_t>(timeWord);
    if (wideTick > kTickCycle) {
        CReporter::LogError("CSensorHost::HandleOLIXPacket - tick %" PRId64 " beyond 16 bits refused", wideTick);
        return std::nullopt;
    }
    const auto tick = static_cast<int32_t>(wideTick);
    if (m_TimeSync) {
        plat::SYSTEMTIME utc;
        plat::GetSystemTime(utc);
        m_TimeBase.SetFromCalendar(utc.wYear, utc.wMonth, utc.wDay, static_cast<int16_t>(utc.wHour),
                                   static_cast<int16_t>(utc.wMinute), utc.wSecond + utc.wMilliseconds * 0.001);
        m_TimeBase.AddSeconds(GetLastUTCGPSOffset());
        m_BaseTick = tick;
        m_LastTick = tick;
        m_TimeSync = 0;
    }
    // The wrap is told by the tick itself, so that the end of the GPS week (where the time of week
    // starts again from 0) is not taken for one.
    if (tick < m_LastTick)
        m_TimeBase.AddSeconds(kTickCycle * 0.001);
    m_LastTick = tick;
    // Rounded: the seconds of week carry the milliseconds only to within the double's last bits, and
    // the last instant of the week rounds to the first of the next.
    return std::llround(m_TimeBase.PlusSeconds((tick - m_BaseTick) * 0.001).m_Seconds * 1000.0) % kWeekMs;
}

void CSensorHost::HandleCustomEvent(int32_t type)
{
    if (type == eInitialOffState) {
        ReadBoardTables();
        if (m_HasFactoryCalibration)
            ApplyBoardTables();
    } else if (type == eCalibrationChange && m_HasFactoryCalibration) {
        ApplyBoardTables();
    }
}

void CSensorHost::ReadBoardTables()
{
    if (plat::CreateFolder(CCalibrationStore::kFolder)) {
        plat::RegKey key;
        if (key.Create(plat::HKEY_LOCAL_MACHINE, kCalRegistryKey) == plat::ERROR_SUCCESS)
            (void)key.SetString("CalStorePath", CCalibrationStore::kFolder);
    }
    uint16_t factory = 0, alignment = 0;
    const int haveFactory = CalRegReadValue("Sns", m_FactoryTable, kTableCapacity, &factory);
    const int haveAlignment = CalRegReadValue("Cam", m_AlignmentTable, kTableCapacity, &alignment);
    m_FactoryTableLength = factory;
    m_AlignmentTableLength = alignment;
    m_HasFactoryCalibration = haveFactory && factory >= kFactoryTableMinimum && haveAlignment &&
                              alignment >= kAlignmentTableMinimum;

    constexpr uint32_t kBoardIdCapacity = 256;
    uint8_t board[kBoardIdCapacity], previous[kBoardIdCapacity];
    uint16_t boardLength = 0, previousLength = 0;
    const bool haveBoard = CalRegReadValue("Brd", board, kBoardIdCapacity, &boardLength) != 0;
    if (CalRegReadValue("PrevBrd", previous, kBoardIdCapacity, &previousLength)) {
        if (haveBoard && (boardLength != previousLength || std::memcmp(board, previous, boardLength) != 0)) {
            // Every file, whoever made it; a folder swapped for a link leads nowhere.
            (void)plat::DeleteFilesInFolder(CCalibrationStore::kFolder);
            (void)CalRegWriteValue("PrevBrd", board, boardLength);
        }
    } else if (haveBoard) {
        (void)CalRegWriteValue("PrevBrd", board, boardLength);
    }
}

void CSensorHost::ApplyBoardTables()
{
    (void)m_pManager->LoadCalibration(m_FactoryTable, m_FactoryTableLength);
    m_pManager->ApplyAlignmentTable(m_AlignmentTable, m_AlignmentTableLength);
}

int32_t CSensorHost::StateMachine(int32_t state, bool entered, bool& enabled, bool timedOut, uint32_t& waitTimeoutMs)
{
    switch (state) {
    case eIdle:
        // A client that came while the board was being switched off for the last one is served now:
        // its enable event was taken before this state was entered.
        if (entered)
            waitTimeoutMs = plat::INFINITE;
        if (!enabled)
            return eIdle;
        if (IsDeviceSuspendingOrResuming()) {
            waitTimeoutMs = kDataTimeoutMs;
            CReporter::LogInfo("CSensorHost:StateMachine - Waiting till not suspending or resuming before enabling "
                               "sensors");
            return eIdle;
        }
        if (!m_HasFactoryCalibration) {
            CReporter::LogInfo("CSensorHost:StateMachine - No factory calibration available, will not enable sensor "
                               "host!");
            return eIdle;
        }
        waitTimeoutMs = kStepMs;
        return eOpen;
    case eOpen:
        if (HandleInit_Port())
            return ePoll;
        enabled = false;
        CReporter::LogInfo("CSensorHost:StateMachine - failed to open Sensor port");
        return eIdle;
    case ePoll: {
        uint8_t pollTimedOut = 0, status = 0;
        if (CheckAck(kPollId, 0, pollTimedOut, status))
            return eSensorsOn;
        SendCommand(kPollId, 0);
        return enabled ? ePoll : eClose;
    }
    case eSensorsOn:
        if (entered) {
            SendSensorConfig(1);
            return eSensorsOn;
        }
        switch (CheckAnswer(kSensorConfigId, 0)) {
        case 1:
            waitTimeoutMs = kDataTimeoutMs;
            m_TimeSync = 1;
            return eRunning;
        case -1:
            // A board that will not stream is asked again only at a client's next change, not at once
            // from the idle state, which would post a run request and withdraw it over and over.
            enabled = false;
            return eClose;
        default:
            return eSensorsOn;
        }
    case eRunning: {
        if (entered)
            return eRunning;
        const bool passing = IsDeviceSuspendingOrResuming() != 0;
        int32_t next = eRunning;
        if (timedOut && !passing) {
            CReporter::LogInfo("CSensorHost:StateMachine - data not being received in running state, "
                               "reinitializing...");
            waitTimeoutMs = kStepMs;
            next = ePoll;
        }
        if (enabled || passing)
            return next;
        waitTimeoutMs = kStepMs;
        return eSensorsOff;
    }
    case eSensorsOff:
        if (entered) {
            SendSensorConfig(0);
            return eSensorsOff;
        }
        switch (CheckAnswer(kSensorConfigId, 0)) {
        case 1:
            if (m_HasFactoryCalibration)
                ApplyBoardTables();
            return eClose;
        case -1:
            CReporter::LogInfo("CSensorHost:StateMachine - *retry* eOLX_COMMAND_SENSOR_CFG_PUT");
            SendSensorConfig(0);
            return eSensorsOff;
        default:
            return eSensorsOff;
        }
    case eClose:
        CloseDevicePort();
        PostRunRequest(VQM_EventRxStop);
        return eIdle;
    default:
        return eIdle;
    }
}

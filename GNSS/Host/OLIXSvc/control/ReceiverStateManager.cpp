/*
 * Runs a thread that takes each packet from the comm interface and routes it by kind. Module
 * packets step the start-up, fill the stored state, queue fixes, and feed the forwarder and, once
 * running, the ZEMP and NMEA outputs; client ZEMP requests are answered, or kept in m_deferred
 * until the receiver runs and then replayed one per loop pass. Other threads ask for resets and
 * clearing by setting bits in m_requests, which the thread takes at the top of each pass, and
 * RequestStop wakes it with a blank packet. Stop saves the stored full fix once both the command
 * sender and the thread have stopped.
 */
#include "Host/OLIXSvc/control/ReceiverStateManager.h"

#include "Host/OLIXSvc/comms/BreakMonitorSetting.h"
#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/comms/PortEntry.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/control/CorrectionSink.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"
#include "Host/OLIXSvc/receiver/PacketRecord.h"
#include "Host/OLIXSvc/receiver/PositionFixManager.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/receiver/SatellitePacketTable.h"
#include "Host/OLIXSvc/recording/DatLogger.h"
#include "Host/OLIXSvc/wire/CorrectionsPacket.h"
#include "Host/OLIXSvc/wire/TextPacket.h"

#include <cmath>
#include <cstring>

namespace {

// Requests of other threads, as bits of m_requests.
enum Request : uint32_t {
    // Bits accumulate until taken: a clear runs before a reset, and a hard reset wins over a soft
    // one when both are pending.
    eRequestSoftReset = 1,
    eRequestHardReset = 2,
    eRequestClearState = 4,
};

// The blank module packet that wakes the thread comes from no port.
constexpr uint32_t kWakeUpPort = kNoPort;

// ZEMP requests answered even while the module starts up.
bool IsAnsweredDuringStartup(uint32_t id)
{
    // Any other id waits in m_deferred until the receiver runs.
    return id == 0x1F || id == 0x26 || id == 0x2D || id == 0xBC || id == 0x1F02;
}

bool IsWakeUp(const CPacket& packet)
{
    // Matches the packet RequestStop queues: the pool's packet of id 0 with its source port set to
    // kWakeUpPort.
    return packet.GetKind() == eKindOLIX && packet.GetId() == 0 && packet.GetSourcePort() == kWakeUpPort;
}

// A f64 as the two 32-bit words of its bytes, low word first.
void SplitDouble(double value, uint32_t& low, uint32_t& high)
{
    uint64_t bits;
    // memcpy reads the bits without breaking aliasing rules; for the IEEE 754 value 1.0, low is 0
    // and high is 0x3FF00000.
    std::memcpy(&bits, &value, sizeof bits);
    low = static_cast<uint32_t>(bits);
    high = static_cast<uint32_t>(bits >> 32);
}

constexpr uint32_t kFullFixId = 3;
constexpr uint32_t kNoFixId = 2;
constexpr uint32_t kMeasurementId = 4;
constexpr uint32_t kHealthId = 15;
constexpr uint32_t kLastCorrectionId = 20;
constexpr uint32_t kBarometerId = 24;
constexpr uint32_t kErrorId = 27;
constexpr uint32_t kPerformanceId = 29;
constexpr uint32_t kDebugStringId = 34;
constexpr uint32_t kRtkFixId = 37;
constexpr uint32_t kKeepAliveRequest = 215;
constexpr uint32_t kLedValidFix = 3;
constexpr uint32_t kLedNoFix = 2;
constexpr uint32_t kStatusTracking = 2;

} // namespace

// A null `host` falls back to the CPellowHostManager instance; `files` and `comm` are
// dereferenced, so both must be given. The start-up's callback empties m_deferred, and the
// commands' callback calls ResetReceiver.
CReceiverStateManager::CReceiverStateManager(CCommInterface* comm, CCorrectionSink* forwarder,
    CPositionFixManager* fixes, CFileManager* files, CHostManager* host)
    : m_comm(comm)
    , m_forwarder(forwarder)
    , m_fixes(fixes)
    , m_host(host ? *host : *CPellowHostManager::GetInstance())
    , m_state(std::make_unique<CReceiverState>(*files, m_host))
    , m_sender(*comm)
    , m_zemp(comm, files)
    , m_nmea(comm, files)
    , m_break(*comm, m_host, ReadBreakMonitorLine())
    , m_hostMonitor(*comm, m_host)
    , m_files(files)
    , m_autoDatLog(static_cast<CDatLogger*>(files->CreateFile(eFileDat)))
    , m_clientDatLog(static_cast<CDatLogger*>(files->CreateFile(eFileDat)))
    , m_commands(*m_state, m_sender, *comm, m_refusals, forwarder, fixes, m_clientDatLog,
          [this](bool clearState) { ResetReceiver(clearState); })
    , m_startup(*m_state, m_sender, *comm, m_host, m_zemp, forwarder, fixes, [this] { m_deferred.DropAll(); })
{
    // The thread's name, priority and stack size are set before Start.
    std::strcpy(m_Name, "ReceiverStateManager");
    m_Priority = 5;
    m_StackSize = 0x12000;
    m_bWaitForGo = 1;
    (void)Start();
}

CReceiverStateManager::~CReceiverStateManager()
{
    (void)Stop(true);
}

uint32_t CReceiverStateManager::RequestStop()
{
    // The command sender is asked to stop first; when no thread is running, its answer is
    // returned.
    const uint32_t senderStopped = m_sender.RequestStop();
    if (!m_hThread)
        return senderStopped;
    CThreadedClass::RequestStop();
    // A blank packet wakes GetPacket before its timeout; if the queue refuses it, the packet is
    // given back and the loop sees m_bStop after the timeout instead.
    if (COLIXPacketBase* wake = m_comm->GetPacketManager().OLIXPool().GetFreePacket(0, 0)) {
        wake->SetSourcePort(kWakeUpPort);
        if (!m_comm->AddPacket(wake))
            wake->Release();
    }
    return 1;
}

bool CReceiverStateManager::Stop(bool requestStop)
{
    if (requestStop)
        (void)RequestStop();
    // The stops pass false, as the stop request was already made above or by the caller.
    const bool senderEnded = m_sender.Stop(false);
    const bool ended = CThreadedClass::Stop(false);
    SaveAndReleaseStore();
    m_zemp.SaveLostOptions();
    m_nmea.SaveLostOptions();
    return senderEnded && ended;
}

void CReceiverStateManager::SaveAndReleaseStore()
{
    // Only the full fix is saved; the rest of the store is released unsaved.
    if (COLIXPacketBase* fullFix = m_state->Stored(eStoredFullFix))
        (void)m_state->SaveOLIXPacket(*fullFix);
    m_state->ReleaseAll();
}

void CReceiverStateManager::RequestReset(bool clearState)
{
    // fetch_or lets several threads ask at once; asking twice before the thread takes the request
    // counts as one request.
    m_requests.fetch_or(clearState ? eRequestHardReset : eRequestSoftReset);
}

void CReceiverStateManager::RequestClearStoredState()
{
    m_requests.fetch_or(eRequestClearState);
}

void CReceiverStateManager::TakeRequests()
{
    // exchange takes every pending bit at once, so a request set later waits for the next pass.
    const uint32_t requests = m_requests.exchange(0);
    if (requests & eRequestClearState)
        ClearStoredState();
    if (requests & (eRequestSoftReset | eRequestHardReset))
        ResetReceiver((requests & eRequestHardReset) != 0);
}

void CReceiverStateManager::Run()
{
    CConfigManager* settings = CConfigManager::GetInstance();
    if (m_autoDatLog && settings->m_AutoLogDatFile.Value())
        (void)m_autoDatLog->OpenRecording(settings->m_DatFileDir.Value(), nullptr);
    // Each pass handles pending requests and logs ended bursts before waiting, and replays at most
    // one deferred request, only while running, so replays interleave with new packets.
    while (!m_bStop) {
        TakeRequests();
        m_deferred.ReportEndedBursts();
        m_refusals.ReportEnded();
        m_nmea.ReportEndedRefusals();
        m_zemp.RetryLostOptions();
        m_nmea.RetryLostOptions();
        if (m_startup.Running())
            ReplayOneDeferred();
        CPacket* packet = nullptr;
        if (!m_comm->GetPacket(packet, kReceiveWaitMs)) {
            OnReceiveTimeout();
            continue;
        }
        // The wake-up packet, and any packet taken once m_bStop is set, are released without being
        // dispatched.
        if (!IsWakeUp(*packet) && !m_bStop) {
            Dispatch(*packet);
            FeedDatLoggers(*packet);
        }
        packet->Release();
    }
}

void CReceiverStateManager::OnReceiveTimeout()
{
    m_break.CheckTimeout();
    // Once the start-up has left eREQUEST_PLATFORM, each receive timeout sends a keep-alive
    // request to the module.
    if (m_startup.HostState() != eREQUEST_PLATFORM)
        m_sender.SendRequest(m_comm->GetModulePortIndex(), kKeepAliveRequest);
}

void CReceiverStateManager::Dispatch(CPacket& packet)
{
    switch (packet.GetKind()) {
    case eKindOLIX:
        HandleModulePacket(static_cast<COLIXPacketBase&>(packet));
        break;
    case eKindZEMP:
        DeferOrHandleZEMP(static_cast<CZEMPPacket&>(packet));
        break;
    case eKindCorrections:
        if (m_forwarder)
            m_forwarder->ForwardCorrections(static_cast<CCorrectionsPacket&>(packet));
        break;
    case eKindPositionFix:
        HandleFix(static_cast<CPositionFixPacket&>(packet));
        break;
    case eKindBreak:
        m_break.EnterBreakMode(static_cast<CBreakPacket&>(packet), StatusFacts());
        break;
    case eKindMonitor:
        m_hostMonitor.HandleMonitorPacket(packet);
        break;
    case eKindAscii:
        break; // no ASCII consumer is attached
    default:
        CReporter::LogError("Unknown packet type (%d)!", static_cast<int>(packet.GetId()));
        break;
    }
}

void CReceiverStateManager::HandleModulePacket(COLIXPacketBase& packet)
{
    // The first module packet after construction or after ResetReceiver clears the store; with
    // both a forwarder and a fix manager, it also sends startup mode 0 and the diagnostic
    // configuration.
    if (!m_firstPacketDone) {
        if (m_forwarder && m_fixes)
            m_sender.SendStartupMode(m_comm->GetModulePortIndex(), 0);
        InitOnFirstPacket();
    }
    m_break.CheckTimeout();
    HandleOLIXPacket(packet);
}

void CReceiverStateManager::InitOnFirstPacket()
{
    m_state->ReleaseAll();
    if (m_forwarder && m_fixes) {
        CConfigManager* settings = CConfigManager::GetInstance();
        m_sender.SendDiagConfig(m_comm->GetModulePortIndex(), static_cast<uint8_t>(settings->m_DiagEnable.Value()),
            static_cast<uint8_t>(settings->m_BrackelDiagLevel.Value()), settings->m_BrackelDiagMask.Value());
    }
    m_firstPacketDone = 1;
}

void CReceiverStateManager::LogModulePacket(const COLIXPacketBase& packet) const
{
    char description[256];
    (void)packet.Describe(description, sizeof description);
    if (packet.GetId() == kDebugStringId) {
        CReporter::LogDiagnostic("OLX_DBG: %s", description);
        return;
    }
    char logName[32];
    (void)packet.GetLogName(logName, sizeof logName);
    CReporter::LogInfo("%d/%d/%d %4d %s:%s", static_cast<int>(packet.GetSourcePort()), static_cast<int>(packet.GetId()),
        static_cast<int>(packet.GetSubId()), static_cast<int>(packet.GetPayloadLength()), logName, description);
}

void CReceiverStateManager::HandleOLIXPacket(COLIXPacketBase& packet)
{
    // Debug strings are always logged; other module packets are logged only while m_trace is set.
    if (m_trace || packet.GetId() == kDebugStringId)
        LogModulePacket(packet);
    // Only packets from the module port step the start-up, and a packet is stored only when the
    // command sender's verdict allows it.
    if (packet.GetSourcePort() == m_comm->GetModulePortIndex() && m_startup.StartupStateMachine(packet))
        m_state->StorePacket(packet);

    switch (packet.GetId()) {
    case kNoFixId:
        // A no-fix packet clears the altimeter input with null; a full fix passes its packet.
        QueueNoFix();
        UpdateAltimeter(nullptr);
        break;
    case kFullFixId:
        (void)QueueOlixFix();
        UpdateAltimeter(&packet);
        break;
    case kMeasurementId:
        if (packet.GetSubId() == 1)
            UpdateTrackingStatus(packet);
        break;
    case kLastCorrectionId:
        TakeLastCorrection(packet);
        break;
    case kBarometerId:
        HandleBarometer(packet);
        break;
    case kErrorId:
        DumpErrorPacket(packet);
        // A fatal error resets the receiver after its dump.
        if (const auto* error = RecordOf<ErrorRecord>(packet); error && error->kind == ErrorRecord::kKindFatal)
            FatalErrorReset();
        break;
    case kPerformanceId:
        WritePerformanceReport(packet);
        break;
    case kRtkFixId:
        (void)QueueRtkFix();
        break;
    default:
        break;
    }

    // The forwarder sees every module packet, start-up included; the outputs see them only while
    // running, except packets of id 15, which reach the ZEMP handler during start-up too.
    if (m_forwarder)
        m_forwarder->OnModulePacket(packet);
    if (m_startup.Running()) {
        m_zemp.HandleOLIXPacket(&packet, m_state.get());
        m_nmea.HandleOLIXPacket(&packet, m_state.get(), &m_zemp);
    } else if (packet.GetId() == kHealthId) {
        m_zemp.HandleOLIXPacket(&packet, m_state.get());
    }
}

void CReceiverStateManager::QueueNoFix()
{
    // The stored no-fix packet, not this one, supplies the time: 345600500 ms becomes 345600.5 s.
    const COLIXPacketBase* stored = m_state->Stored(eStoredNoFix);
    const auto* noFix = stored ? RecordOf<NoFixRecord>(*stored) : nullptr;
    if (!noFix || !m_fixes)
        return;
    PositionFix fix;
    fix.source = eFixSourceOlix;
    fix.timeOfWeek = noFix->timeOfWeek * 0.001;
    (void)m_fixes->PutFix(fix);
}

uint32_t CReceiverStateManager::QueueOlixFix()
{
    if (!m_fixes)
        return 0;
    // The fix manager is told to expect source 1 after each OLIX fix, whether or not the fix was
    // queued.
    const bool queued = m_fixes->PutFix(m_state->OlixFix().Fix());
    (void)m_fixes->ExpectSource(1);
    if (!queued)
        CReporter::LogError("Error queuing OLIX fix packet");
    return queued ? 1 : 0;
}

uint32_t CReceiverStateManager::QueueRtkFix()
{
    if (!m_fixes)
        return 0;
    const bool queued = m_fixes->PutFix(m_state->OvaraFix().Fix());
    if (!queued)
        CReporter::LogError("Error queuing RTK fix packet");
    return queued ? 1 : 0;
}

void CReceiverStateManager::TakeLastCorrection(const COLIXPacketBase& packet)
{
    const auto* last = RecordOf<LastCorrectionRecord>(packet);
    if (!last || !m_fixes)
        return;
    CorrectionInfo info;
    // Only the correction flag is marked valid; mode and wordB are set to all ones but left out of
    // the mask. A flag byte with 0x20 set gives 1.
    info.mode = 0xFFFFFFFFu;
    info.wordB = 0xFFFFFFFFu;
    info.correctionFlag = (last->flag & 0x20) ? 1 : 0;
    info.mask = CorrectionInfo::kCorrectionFlag;
    (void)m_fixes->SetCorrectionInfo(info);
}

void CReceiverStateManager::UpdateTrackingStatus(const COLIXPacketBase& measurement)
{
    const auto* record = RecordOf<MeasurementRecord>(measurement);
    if (!record)
        return;
    constexpr int kPrimaryL1 = 1;
    uint32_t gps = 0, glonass = 0, sbas = 0;
    // Counts signals tracked on each block's primary L1 slot: system 0 counts as GPS, 2 as GLONASS
    // and 1 as SBAS; other systems are not counted.
    for (const ChannelBlock& block : record->channels) {
        const int slot = block.signalMap[kPrimaryL1];
        // A slot beyond the block's records is a damaged map, not a tracked signal.
        if (slot < 0 || slot >= ChannelBlock::kSlots)
            continue;
        if (!(block.signals[slot].trackingFlags & SignalRecord::kSignalTracked))
            continue;
        switch (block.system) {
        case 0: ++gps; break;
        case 2: ++glonass; break;
        case 1: ++sbas; break;
        default: break;
        }
    }
    m_host.SetStatus(kStatusTracking, gps, glonass, sbas);
}

void CReceiverStateManager::HandleFix(CPositionFixPacket& packet)
{
    m_state->SetCurrentFix(packet);
    m_zemp.OutputEpoch(m_state.get());
    m_nmea.SetCurrentFix(&packet);
    (void)m_nmea.OutputEpoch(m_state.get(), &m_zemp);
    m_nmea.ClearEpochFlag();

    const PositionFix& fix = packet.Fix();
    // A fix is valid only when valid is exactly 1; any other value sets the no-fix LED.
    const bool valid = fix.valid == 1;
    m_host.SetLedPattern(valid ? kLedValidFix : kLedNoFix);
    // The negated comparison also rejects a NaN time of week.
    if (!valid || !(fix.timeOfWeek >= 0.0))
        return;
    const auto wholeSeconds = static_cast<uint64_t>(fix.timeOfWeek);
    // The position is saved only on whole minutes: 345600.7 s truncates to 345600, which divides
    // by 60, so it is saved, while 345630.0 s is not. With several fixes a second, each fix in
    // that second is saved.
    if (wholeSeconds % 60 != 0)
        return;
    // Time, latitude, longitude and height, each split into its low word and then its high word.
    uint32_t words[8];
    SplitDouble(fix.timeOfWeek, words[0], words[1]);
    SplitDouble(fix.latitude, words[2], words[3]);
    SplitDouble(fix.longitude, words[4], words[5]);
    SplitDouble(fix.ellipsoidHeight, words[6], words[7]);
    (void)m_host.SaveLastKnownPosition(
        fix.gpsWeek, words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]);
}

void CReceiverStateManager::DeferOrHandleZEMP(CZEMPPacket& request)
{
    const uint32_t port = request.GetSourcePort();
    // A port still detecting its protocol is set to ZEMP output by its first ZEMP request, even
    // one that is deferred.
    if (m_comm->GetInputProtocol(port) == eProtocolDetect)
        (void)m_comm->SetOutputProtocol(port, eProtocolZEMP);
    // Requests with ids answered during start-up go straight through. The rest go to m_deferred,
    // where a refused one is simply not kept; Run releases its own reference either way, and Add
    // holds a separate one.
    if (m_startup.Running() || IsAnsweredDuringStartup(request.GetId())) {
        HandleZEMPPacket(request);
        return;
    }
    (void)m_deferred.Add(request);
}

void CReceiverStateManager::ReplayOneDeferred()
{
    CZEMPPacket* request = m_deferred.Next();
    if (!request)
        return;
    HandleZEMPPacket(*request);
    // Next passed the queue's reference to this caller.
    request->Release();
}

void CReceiverStateManager::HandleZEMPPacket(CZEMPPacket& request)
{
    // Cleared so that any of the handlers below can mark the request; if none does, an
    // unknown-request reply goes to all ports.
    request.SetHandled(false);
    CReporter::LogInfo("HandleZEMPPacket: 0x%02X %d", static_cast<unsigned>(request.GetId()),
        static_cast<int>(request.GetPayloadLength()));
    const CZEMPOutputHandler::Asker asker(m_zemp, request.GetSourcePort());
    m_commands.CarryOut(request);
    (void)m_nmea.HandleZEMPPacket(&request, m_state.get());
    m_zemp.HandleRequest(&request, m_state.get(), &m_nmea);
    m_break.ReplyPortStatus(request, StatusFacts());
    if (request.IsHandled())
        return;
    if (OLIXPacketOut* unknown = m_zemp.GenUnknownRequest_0x13(request))
        m_zemp.SendPacket(unknown, CZEMPOutputHandler::kAllPorts);
}

PortStatusFacts CReceiverStateManager::StatusFacts() const
{
    const ReceiverVersionBlock& v = m_state->Version();
    PortStatusFacts facts;
    facts.serviceMajor = v.serviceMajor, facts.serviceMinor = v.serviceMinor;
    facts.serviceMonth = v.serviceMonth, facts.serviceDay = v.serviceDay, facts.serviceYear = v.serviceYear;
    // For example, platformHigh 3 and platformLow 7 give 307.
    facts.platformVersion = v.platformHigh * 100u + v.platformLow;
    facts.firmwareMonth = v.firmwareMonth, facts.firmwareDay = v.firmwareDay, facts.firmwareYear = v.firmwareYear;
    facts.productCode = v.productCode;
    facts.serial = v.serial;
    return facts;
}

void CReceiverStateManager::FeedDatLoggers(CPacket& packet)
{
    // Nothing is recorded during start-up; the client log gets each packet before the automatic
    // one.
    if (!m_startup.Running())
        return;
    for (CDatLogger* logger : {m_clientDatLog, m_autoDatLog}) {
        if (logger && logger->IsOpen())
            (void)logger->HandlePacket(&packet, m_state.get());
    }
}

uint32_t CReceiverStateManager::OpenDatLog(const char* folder, const char* name)
{
    if (!m_clientDatLog)
        return 0;
    // A null folder means the configured dat file directory; the result is 1 when the recording
    // opened.
    return m_clientDatLog->OpenRecording(folder ? folder : CConfigManager::GetInstance()->m_DatFileDir.Value(), name) ? 1 : 0;
}

void CReceiverStateManager::ResetReceiver(bool clearState)
{
    // The reset command goes out first. The store is then cleared, the first-packet work is redone
    // on the next module packet, and the start-up waits for a new platform packet before the host
    // is asked to reset.
    m_sender.SendResetCommand(m_comm->GetModulePortIndex());
    m_state->ReleaseAll();
    m_firstPacketDone = 0;
    m_startup.Restart();
    (void)m_host.RequestReceiverReset(clearState);
}

void CReceiverStateManager::ClearStoredState()
{
    m_state->ReleaseAll();
    // The store is released before the module is sent command 211.
    m_sender.SendCommand211(m_comm->GetModulePortIndex());
}

void CReceiverStateManager::ReplayStoredPackets()
{
    // Gives the forwarder the stored GPS, GLONASS and QZSS ephemerides and the stored ionosphere
    // packet through OnModulePacket; nothing is sent when there is no forwarder.
    if (!m_forwarder)
        return;
    for (uint32_t system : {eModuleGps, eModuleGlonass, eModuleQzss}) {
        const SatelliteRange range = SatelliteRangeOf(system);
        // Satellites run from range.first to range.first + count - 1; missing ones are skipped.
        for (uint32_t satellite = range.first; satellite < range.first + range.count; ++satellite) {
            if (COLIXPacketBase* ephemeris = m_state->Ephemerides().Get(system, satellite))
                m_forwarder->OnModulePacket(*ephemeris);
        }
    }
    if (COLIXPacketBase* iono = m_state->Stored(eStoredIono))
        m_forwarder->OnModulePacket(*iono);
}

// A request walk asks for its next satellite only once the command sender has had the answer to its
// previous request (packets of the same id that the module sends on its own do not count), and
// moves its cursor only when the request was queued: a module that volunteers ephemerides cannot
// make the walk run ahead, fill the command sender's packets and lose requests.
#include "Host/OLIXSvc/control/ModuleStartup.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/control/CorrectionSink.h"
#include "Host/OLIXSvc/core/HostManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/module-protocol/FixPackets.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"
#include "Host/OLIXSvc/module-protocol/PlatformPackets.h"
#include "Host/OLIXSvc/module-protocol/SatelliteNames.h"
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"
#include "Host/OLIXSvc/receiver/ModuleConfigRules.h"
#include "Host/OLIXSvc/receiver/OLIXOutputHandler.h"
#include "Host/OLIXSvc/receiver/PositionFixManager.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/wire/TextFormat.h"

#include <utility>

namespace {

// Module packet ids that the start-up waits on or that carry the configuration it sends.
constexpr uint32_t kAlmanacId = 5;
constexpr uint32_t kNavId = 6;
constexpr uint32_t kUtcId = 7;
constexpr uint32_t kIonoId = 8;
constexpr uint32_t kAlmanacHealthId = 10;
constexpr uint32_t kPlatformId = 18;
constexpr uint32_t kConfigId = 19;
constexpr uint32_t kFeatureConfigId = 23;
constexpr uint32_t kAntennaConfigId = 38;

// Request codes given to SendRequest for the packets of the start-up.
constexpr uint8_t kRequestHealth = 201;
constexpr uint8_t kRequestUtc = 202;
constexpr uint8_t kRequestIono = 203;
constexpr uint8_t kRequestAlmanacHealth = 205;
constexpr uint8_t kRequestPlatform = 207;

constexpr uint32_t kFullForm = 1;
// The number of rows of kWalk; a system number is a row index.
constexpr uint32_t kSystemCount = 6;
// Bounds of the antenna configuration: a value outside 0 to 382 becomes 0, and a byte above 3
// becomes 2.
constexpr int32_t kMaxAntennaValue = 382;
constexpr int8_t kMaxAntennaByte = 3;
constexpr int8_t kDefaultAntennaByte = 2;
constexpr float kSavedConfigSetting4 = 5.0f;
constexpr uint32_t kVersionQueryForm = 1;

// The satellite walk: each system's numbers, the platform capability it needs (0: always used) and
// the system that follows it.
struct WalkRow {
    uint8_t first;
    uint8_t last;
    uint32_t supportBit;
    uint8_t next;
    uint8_t nextFirst;
};
// Rows are indexed by system number, but the walk follows next: GPS 1-32, GLONASS 1-24, QZSS
// 193-197, Galileo 1-36, BeiDou 1-30, SBAS 120-158, and SBAS leads back to GPS 1.
constexpr WalkRow kWalk[kSystemCount] = {
    {1, 32, 0, 2, 1},        // GPS
    {120, 158, 0x20, 0, 1},  // SBAS, the last of the walk
    {1, 24, 0x02, 4, 193},   // GLONASS
    {1, 36, 0x04, 5, 1},     // Galileo
    {193, 197, 0x10, 3, 1},  // QZSS
    {1, 30, 0x08, 1, 120},   // BeiDou
};
// Leaving this row means the walk has passed its last system, so GetNextSV reports the end.
constexpr uint8_t kLastSystemOfWalk = 1;

const char* HostStateName(uint32_t state)
{
    // eREQUEST_PLATFORM has no name here, so SetHostState does not log entering it.
    switch (state) {
    case eREQUESTED_CFG: return "eREQUESTED_CFG";
    case eREQUESTED_IONO: return "eREQUESTED_IONO";
    case eREQUESTED_UTC: return "eREQUESTED_UTC";
    case eREQUESTED_ALH: return "eREQUESTED_ALH";
    case eREQUEST_ALM: return "eREQUEST_ALM";
    case eREQUESTED_ALM: return "eREQUESTED_ALM";
    case eREQUEST_NAV: return "eREQUEST_NAV";
    case eSTARTUP_COMPLETE: return "eSTARTUP_COMPLETE";
    case eRUNNING: return "eRUNNING";
    default: return nullptr;
    }
}

// The saved packet `name` when it holds a packet of class T, put into its slot of the store. The
// caller gives back the reference; null when there is none (a file of another kind counts as none).
template <class T>
T* RetrieveAs(CReceiverState& state, const char* name)
{
    COLIXPacketBase* packet = state.RetrieveOLIXPacket(name);
    T* typed = dynamic_cast<T*>(packet);
    if (packet && !typed)
        packet->Release();
    return typed;
}

// The pool's free packet for `id` as a T; null when the pool gives none or gives another class.
template <class T>
T* TakeNew(COLIXPacketPool& pool, uint32_t id)
{
    return dynamic_cast<T*>(pool.GetFreePacket(id, 0));
}

// The DGPS mode byte of the configuration as a fix selection mode; -1 when it selects none.
int32_t SelectionModeOf(uint8_t dgpsMode)
{
    // Modes 1 and 5 map to 1, and modes 2 and 3 map to 2; a mode of 4, for example, returns -1.
    switch (dgpsMode) {
    case 0: return 0;
    case 1:
    case 5: return 1;
    case 2:
    case 3: return 2;
    default: return -1;
    }
}

} // namespace

CModuleStartup::CModuleStartup(CReceiverState& state, COLIXOutputHandler& sender, CCommInterface& comm,
    CHostManager& host, CZEMPOutputHandler& zemp, CCorrectionSink* forwarder, CPositionFixManager* fixes,
    std::function<void()> dropDeferred)
    : m_state(state)
    , m_sender(sender)
    , m_comm(comm)
    , m_host(host)
    , m_zemp(zemp)
    , m_forwarder(forwarder)
    , m_fixes(fixes)
    , m_dropDeferred(std::move(dropDeferred))
{
}

void CModuleStartup::SetHostState(HostStateGNSS state)
{
    m_HostState_GNSS = state;
    if (const char* name = HostStateName(state))
        CReporter::LogInfo("Startup: m_HostState_GNSS = %s", name);
}

bool CModuleStartup::StartupStateMachine(COLIXPacketBase& packet)
{
    // The command sender sees every module packet first, so an answer is marked before the state
    // checks below ask whether one is pending.
    const bool current = m_sender.CheckResponse(packet);
    const uint32_t port = packet.GetSourcePort();
    const uint32_t id = packet.GetId();
    switch (m_HostState_GNSS.load()) {
    case eREQUEST_PLATFORM:
        // Until the platform packet comes, each other module packet sends one more platform
        // request; only the platform packet's sub id 0 form starts the download.
        if (id != kPlatformId) {
            CReporter::LogInfo("Startup: RequestPlatform (GNSS)");
            m_sender.SendRequest(port, kRequestPlatform);
        } else if (packet.GetSubId() == 0) {
            DownloadStartupData(port);
        }
        break;
    case eREQUESTED_CFG:
        // Only a configuration packet of the full form moves on to the ionosphere request.
        if (id == kConfigId && packet.GetSubId() == kFullForm) {
            m_sender.SendRequest(port, kRequestIono);
            SetHostState(eREQUESTED_IONO);
        }
        break;
    case eREQUESTED_IONO:
        // Each of the three data steps waits until no answer of its id is pending, then fills a
        // gap from the saved files and asks for the next one: ionosphere, then UTC, then almanac
        // health.
        if (m_sender.IsResponsePending(kIonoId))
            break;
        SendSavedIfMissing(packet, port, eREQUESTED_IONO);
        m_sender.SendRequest(port, kRequestUtc);
        SetHostState(eREQUESTED_UTC);
        break;
    case eREQUESTED_UTC:
        if (m_sender.IsResponsePending(kUtcId))
            break;
        SendSavedIfMissing(packet, port, eREQUESTED_UTC);
        m_sender.SendRequest(port, kRequestAlmanacHealth);
        SetHostState(eREQUESTED_ALH);
        break;
    case eREQUESTED_ALH:
        if (m_sender.IsResponsePending(kAlmanacHealthId))
            break;
        SendSavedIfMissing(packet, port, eREQUESTED_ALH);
        // The almanac walk starts at GPS satellite 1; the check after the switch sends its first
        // request for this same packet.
        m_cursorSystem = 0;
        m_cursorSatellite = 1;
        SetHostState(eREQUEST_ALM);
        break;
    case eREQUESTED_ALM:
        // Saved almanacs go out only once the last almanac request has had its answer.
        if (!m_sender.IsResponseUnanswered(kAlmanacId))
            SendSavedAlmanac(port);
        break;
    case eSTARTUP_COMPLETE:
        // eSTARTUP_COMPLETE lasts until the next module packet, which moves the state to eRUNNING.
        SetHostState(eRUNNING);
        break;
    default:
        break;
    }
    // Checked after the switch, so a state entered just above sends its request at once; in these
    // two states each module packet sends at most one request.
    if (m_HostState_GNSS == eREQUEST_ALM)
        RequestNextAlmanac(port);
    if (m_HostState_GNSS == eREQUEST_NAV)
        RequestNextNav(port);
    return current;
}

void CModuleStartup::DownloadStartupData(uint32_t port)
{
    // Startup mode 1 goes out before the download, and client requests deferred while the platform
    // packet was awaited are dropped here.
    m_sender.SendStartupMode(port, 1);
    m_dropDeferred();

    // The saved last fix, if there is one, rides along with the aiding data; its reference is
    // given back right after.
    CFixPacket* lastFix = dynamic_cast<CFixPacket*>(m_state.RetrieveOLIXPacket("FullFix"));
    if (lastFix)
        CReporter::LogInfo("Startup: Retrieved last known position");
    // The week and millisecond of week come from the system clock; the call's result is ignored.
    uint16_t week = 0;
    uint32_t msOfWeek = 0;
    (void)GetWeekTimeFromSystemClock(week, msOfWeek);
    m_sender.SendAidingData(port, week, msOfWeek, static_cast<int16_t>(m_host.GetLastUTCGPSOffset()), lastFix);
    if (lastFix)
        lastFix->Release();

    // Order matters: SendDGPSConfiguration reads the configuration that SendConfiguration has just
    // stored.
    SendConfiguration(port);
    SendDGPSConfiguration(port);
    SendFeatureConfiguration(port);
    SendAntennaConfiguration(port);
    SendSatelliteMasks(port);
    // The satellite masks go last; the state then waits for the configuration packet.
    SetHostState(eREQUESTED_CFG);
}

void CModuleStartup::SendConfiguration(uint32_t port)
{
    CConfigPacket* config = RetrieveAs<CConfigPacket>(m_state, "Cfg");
    if (config) {
        // The saved setting is not trusted: the module always starts with this value.
        config->GetRecord().floatSetting4 = kSavedConfigSetting4;
        CReporter::LogInfo("Startup: Sending Saved GPSCfg");
    } else {
        CModuleConfigDefaults defaults(m_comm.GetPacketManager().OLIXPool(), ModuleConfigSettings::FromConfigManager());
        config = defaults.MakeDefaultConfig();
        CReporter::LogInfo("Startup: Sending Default GPSCfg");
    }
    // Saved or default, the configuration is validated, stored, sent in full form and given back;
    // the health request goes out even when there was no configuration.
    if (config) {
        ValidateConfig(*config);
        m_state.StorePacket(*config);
        m_sender.SendConfig(port, *config, 0, kFullForm);
        config->Release();
    }
    m_sender.SendRequest(port, kRequestHealth);
}

void CModuleStartup::SendDGPSConfiguration(uint32_t port)
{
    CDGPSConfigPacket* dgps = RetrieveAs<CDGPSConfigPacket>(m_state, "DGPSCfg");
    if (dgps) {
        CReporter::LogInfo("Startup: Sending Saved DGPSCfg");
    } else {
        CModuleConfigDefaults defaults(m_comm.GetPacketManager().OLIXPool(), ModuleConfigSettings::FromConfigManager());
        dgps = defaults.MakeDefaultDGPSConfig();
        CReporter::LogInfo("Startup: Sending Default DGPSCfg");
    }
    if (!dgps)
        return;
    // The configuration that SendConfiguration stored; when it is null, the DGPS checks run
    // without it and the method stops after sending.
    auto* config = dynamic_cast<CConfigPacket*>(m_state.Stored(eStoredConfig));
    ValidateDGPSConfig(*dgps, config);
    m_state.StorePacket(*dgps);
    m_sender.SendDGPSConfig(port, *dgps, 0);
    // The station id is read before Release gives the packet back.
    const int16_t station = dgps->GetRecord().stationId;
    dgps->Release();
    if (!config)
        return;

    const ConfigRecord& record = config->GetRecord();
    // Flags 0x0F leave kStatusWordFlag clear, matching the status word of -1.
    if (m_forwarder) {
        (void)m_forwarder->NotifySettings({record.elevationMask, record.pdopMask,
            static_cast<float>(record.correctionAgeLimits[0]), station, -1, 0x0F});
    }
    const int32_t mode = SelectionModeOf(record.dgpsMode);
    CorrectionInfo info;
    // The 16-bit station is sign-extended: a station of -1 becomes 0xFFFFFFFF.
    info.wordB = static_cast<uint32_t>(static_cast<int32_t>(station));
    // wordB is always marked; the mode is marked only when SelectionModeOf returned one.
    info.mask = CorrectionInfo::kWordB;
    if (mode >= 0) {
        m_state.Settings().dgpsMode = static_cast<uint8_t>(mode);
        info.mode = static_cast<uint32_t>(mode);
        info.mask |= CorrectionInfo::kMode;
    }
    // A mode byte without a class keeps the selection mode as it was: a mode the fix manager does
    // not know would publish no fix for the whole run.
    if (m_fixes)
        (void)m_fixes->SetCorrectionInfo(info);
}

void CModuleStartup::SendFeatureConfiguration(uint32_t port)
{
    CFeatureConfigPacket* features = RetrieveAs<CFeatureConfigPacket>(m_state, "FeatureCfg");
    if (features) {
        CReporter::LogInfo("Startup: Sending Saved FeatureCfg");
    } else {
        features = TakeNew<CFeatureConfigPacket>(m_comm.GetPacketManager().OLIXPool(), kFeatureConfigId);
        if (features) {
            // Without a saved packet, the default sets egpsSwitch to 0 and barometerSwitch to 1.
            features->GetRecord().egpsSwitch = 0;
            features->GetRecord().barometerSwitch = 1;
        }
        CReporter::LogInfo("Startup: Sending Default FeatureCfg");
    }
    if (!features)
        return;
    ValidateFeatureConfig(*features);
    m_state.StorePacket(*features);
    m_sender.SendFeatureConfig(port, *features, 0);
    features->Release();
}

void CModuleStartup::SendAntennaConfiguration(uint32_t port)
{
    CAntennaConfigPacket* antenna = RetrieveAs<CAntennaConfigPacket>(m_state, "AntCfg");
    if (antenna) {
        CReporter::LogInfo("Startup: Sending Saved AntennaCfg");
    } else {
        antenna = TakeNew<CAntennaConfigPacket>(m_comm.GetPacketManager().OLIXPool(), kAntennaConfigId);
        if (antenna) {
            antenna->GetRecord().antennaValue = 0;
            antenna->GetRecord().antennaByte = kDefaultAntennaByte;
        }
        CReporter::LogInfo("Startup: Sending Default AntennaCfg");
    }
    if (!antenna)
        return;
    // Saved and default packets both pass these bounds: a saved value of 400 is sent as 0, and a
    // byte of 5 is sent as 2.
    AntennaConfigRecord& record = antenna->GetRecord();
    if (record.antennaValue < 0 || record.antennaValue > kMaxAntennaValue)
        record.antennaValue = 0;
    if (record.antennaByte > kMaxAntennaByte)
        record.antennaByte = kDefaultAntennaByte;
    m_state.StorePacket(*antenna);
    m_sender.SendAntennaConfig(port, *antenna, 0);
    antenna->Release();
}

void CModuleStartup::SendSatelliteMasks(uint32_t port)
{
    // One defaults object serves all six systems; a system with neither a saved nor a default mask
    // is skipped.
    CModuleConfigDefaults defaults(m_comm.GetPacketManager().OLIXPool(), ModuleConfigSettings::FromConfigManager());
    for (uint32_t system = 0; system < kSystemCount; ++system) {
        // The file name is SVMasks followed by the system's letter.
        char name[16];
        (void)FormatText(name, sizeof name, "SVMasks%c", GetSystemLetter(system));
        CSVMaskPacket* mask = RetrieveAs<CSVMaskPacket>(m_state, name);
        if (mask) {
            CReporter::LogInfo("Startup: Sending Saved SVMask %d", static_cast<int>(system));
        } else {
            mask = defaults.MakeDefaultSVMask(system);
            CReporter::LogInfo("Startup: Sending Default SVMask %d", static_cast<int>(system));
        }
        if (!mask)
            continue;
        ValidateSVMask(*mask, system);
        m_state.StorePacket(*mask);
        m_sender.SendSVMask(port, *mask);
        mask->Release();
    }
}

void CModuleStartup::SendSavedIfMissing(COLIXPacketBase& packet, uint32_t port, uint32_t state)
{
    const uint32_t id = packet.GetId();
    if (state == eREQUESTED_IONO) {
        // Nothing is sent when the packet that ended the wait is itself the answer or when the
        // store already has the data.
        if (id == kIonoId || m_state.Stored(eStoredIono))
            return;
        if (auto* iono = RetrieveAs<CIonoPacket>(m_state, "Ion")) {
            m_state.StorePacket(*iono);
            CReporter::LogInfo("Startup: Sending Iono");
            m_sender.SendIono(port, *iono);
            if (m_forwarder)
                m_forwarder->OnModulePacket(*iono);
            iono->Release();
        }
    } else if (state == eREQUESTED_UTC) {
        if (id == kUtcId || m_state.Stored(eStoredUtc))
            return;
        // Storing it also updates the leap seconds of the time base.
        if (auto* utc = RetrieveAs<CUTCPacket>(m_state, "UTC")) {
            m_state.StorePacket(*utc);
            CReporter::LogInfo("Startup: Sending UTC");
            m_sender.SendUTC(port, *utc);
            utc->Release();
        }
    } else if (state == eREQUESTED_ALH) {
        if (id == kAlmanacHealthId || m_state.Stored(eStoredGpsAlmanacHealth))
            return;
        // Only the GPS almanac health is restored from a saved file.
        char name[8];
        (void)FormatText(name, sizeof name, "Alh%c", GetSystemLetter(0));
        if (auto* health = RetrieveAs<CAlmanacHealthPacket>(m_state, name)) {
            m_state.StorePacket(*health);
            CReporter::LogInfo("Startup: Sending GPS ALH");
            m_sender.SendAlmanacHealth(port, *health);
            health->Release();
        }
    }
}

void CModuleStartup::SendSavedAlmanac(uint32_t port)
{
    bool sent = false;
    // Sends at most one saved almanac per module packet: the loop moves the cursor past satellites
    // the table already has or that have no saved file, and stops after one is sent.
    while (!sent) {
        if (!m_state.Almanacs().GetByNamingSystem(m_cursorSystem, m_cursorSatellite)) {
            char satellite[8];
            FormatSVName(m_cursorSystem, m_cursorSatellite, satellite);
            char name[16];
            (void)FormatText(name, sizeof name, "Alm%s", satellite);
            if (auto* almanac = RetrieveAs<CAlmanacPacket>(m_state, name)) {
                sent = m_sender.SendAlmanac(port, *almanac);
                if (sent)
                    m_state.StorePacket(*almanac);
                almanac->Release();
                if (!sent)
                    return; // not stored: the same satellite again on the next module packet
                CReporter::LogInfo("Startup: SendAlm %s", satellite);
            }
        }
        // At the end of the walk the cursor goes back to GPS 1 and the ephemeris requests begin.
        if (GetNextSV(m_cursorSystem, m_cursorSatellite)) {
            m_cursorSystem = 0;
            m_cursorSatellite = 1;
            SetHostState(eREQUEST_NAV);
            return;
        }
    }
}

void CModuleStartup::RequestNextAlmanac(uint32_t port)
{
    // While an almanac request waits for its answer nothing is sent, so at most one is
    // outstanding.
    if (m_sender.IsResponseUnanswered(kAlmanacId))
        return;
    char satellite[8];
    FormatSVName(m_cursorSystem, m_cursorSatellite, satellite);
    CReporter::LogInfo("Startup: RequestAlm %s", satellite);
    // A refused request leaves the cursor where it is, so the same satellite is asked for on the
    // next packet.
    if (!m_sender.RequestAlmanac(port, m_cursorSatellite, m_cursorSystem))
        return;
    // After the last system the cursor resets, and saved almanacs then fill in what the module
    // lacks.
    if (GetNextSV(m_cursorSystem, m_cursorSatellite)) {
        m_cursorSystem = 0;
        m_cursorSatellite = 1;
        SetHostState(eREQUESTED_ALM);
    }
}

void CModuleStartup::RequestNextNav(uint32_t port)
{
    if (m_sender.IsResponseUnanswered(kNavId))
        return;
    char satellite[8];
    FormatSVName(m_cursorSystem, m_cursorSatellite, satellite);
    CReporter::LogInfo("Startup: RequestNav %s", satellite);
    if (!m_sender.RequestNav(port, m_cursorSatellite, m_cursorSystem))
        return;
    // The end of the walk completes the start-up.
    if (GetNextSV(m_cursorSystem, m_cursorSatellite))
        FinishStartup(port);
}

void CModuleStartup::FinishStartup(uint32_t port)
{
    m_cursorSystem = 0;
    // The cursor ends at satellite 0, not at the walk's start.
    m_cursorSatellite = 0;
    SetHostState(eSTARTUP_COMPLETE);
    // Startup mode 0 closes the mode 1 that was set at the download.
    m_sender.SendStartupMode(port, 0);
    // A client that asked for the version meanwhile has had its answer.
    if (m_state.Settings().versionRequestFlags[0] != 0)
        return;
    // Each client port gets its own version packet.
    for (uint32_t client = 0; client < m_comm.GetPortCount(); ++client) {
        if (OLIXPacketOut* version = m_zemp.GenVersion_0x45(m_state.Version(), kVersionQueryForm))
            (void)m_zemp.SendToPort(version, client);
    }
}

bool CModuleStartup::SystemSupported(uint32_t system) const
{
    // A row with no capability bit is always walked; the others need their bit in the stored
    // platform packet. With capabilities 0x06, GLONASS and Galileo are walked while QZSS, BeiDou
    // and SBAS are skipped; without a platform packet only GPS is walked.
    const uint32_t bit = kWalk[system].supportBit;
    if (bit == 0)
        return true;
    const auto* platform = dynamic_cast<const CPlatformPacket*>(m_state.Stored(eStoredPlatform));
    return platform && (platform->GetRecord().capabilities & bit) != 0;
}

bool CModuleStartup::GetNextSV(uint8_t& system, uint8_t& satellite)
{
    // For example, from GPS 32 the step gives 33, which is out of range, so the cursor moves to
    // GLONASS 1; if GLONASS is unsupported, it moves on to QZSS 193 without another step.
    ++satellite;
    for (;;) {
        // A system number outside the table resets the cursor to GPS 1 and ends the walk.
        if (system >= kSystemCount) {
            CReporter::LogInfo("Startup: GetNextSV! (%d/%d/%d)", static_cast<int>(m_HostState_GNSS.load()),
                static_cast<int>(system), static_cast<int>(satellite));
            system = 0;
            satellite = 1;
            return true;
        }
        const WalkRow& row = kWalk[system];
        if (SystemSupported(system) && satellite >= row.first && satellite <= row.last)
            return false;
        // Leaving SBAS, the last system, wraps to GPS 1 and reports the end; an unsupported row is
        // left the same way, so a walk without SBAS support still ends.
        const bool wrapped = system == kLastSystemOfWalk;
        system = row.next;
        satellite = row.nextFirst;
        if (wrapped)
            return true;
    }
}

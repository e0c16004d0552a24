// The ZEMP requests by which a client changes the module or the receiver: each edits the stored
// configuration packets and sends them to the module, or acts on the receiver, before the output
// handlers and the break manager answer the request.
#include "Host/OLIXSvc/control/ReceiverStateManager.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/comms/RequestPort.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/control/ClientDatPath.h"
#include "Host/OLIXSvc/control/CorrectionSink.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/receiver/ModuleConfigRules.h"
#include "Host/OLIXSvc/receiver/PositionFixManager.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/recording/DatLogger.h"
#include "Host/OLIXSvc/wire/CorrectionsPacket.h"

#include <bit>
#include <memory>

namespace {

constexpr uint8_t kFullForm = 1;
constexpr uint8_t kMiniForm = 2;
constexpr uint8_t kRequestHealth = 201;
constexpr uint8_t kRequestFeatureConfig = 212;
constexpr uint8_t kRequestModuleReport = 216;
constexpr uint8_t kRequestAntennaConfig = 220;
constexpr double kDegreesPerRadian = 57.29577951308232;
// A switch byte of request 0x2C02 that leaves its setting as it is.
constexpr uint8_t kUnchanged = 2;
constexpr int32_t kMaxAntennaValue = 382;
constexpr uint8_t kFirstSbasSatellite = 120;
constexpr uint8_t kLastSbasSatellite = 158;

constexpr uint32_t kProtocolDetect = 16384;

struct ClientSystem {
    uint8_t systemIndex;
    uint8_t satellites;
};

// Client system codes 1 to 6 of requests 0x3F and 0x3901.
bool ClientSystemOf(uint8_t code, ClientSystem& out)
{
    static constexpr ClientSystem kSystems[] = {{0, 32}, {3, 36}, {2, 24}, {1, 39}, {4, 5}, {5, 30}};
    if (code < 1 || code > 6)
        return false;
    out = kSystems[code - 1];
    return true;
}

template <class T>
T* StoredAs(CReceiverState& state, StoredKind kind)
{
    return dynamic_cast<T*>(state.Stored(kind));
}

bool IsSetForm(const CZEMPPacket& request) { return request.GetCategory() == eCategorySetRequest; }

uint8_t Bit(uint8_t value, int bit) { return static_cast<uint8_t>((value >> bit) & 1); }

} // namespace

void CReceiverStateManager::HandleZEMPPacket(CZEMPPacket& request)
{
    request.SetHandled(false);
    CReporter::LogInfo("HandleZEMPPacket: 0x%02X %d", static_cast<unsigned>(request.GetId()),
        static_cast<int>(request.GetPayloadLength()));
    CarryOutClientCommand(request);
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
    facts.platformVersion = v.platformHigh * 100u + v.platformLow;
    facts.firmwareMonth = v.firmwareMonth, facts.firmwareDay = v.firmwareDay, facts.firmwareYear = v.firmwareYear;
    facts.productCode = v.productCode;
    facts.serial = v.serial;
    return facts;
}

void CReceiverStateManager::CarryOutClientCommand(CZEMPPacket& request)
{
    const uint32_t module = m_comm->GetModulePortIndex();
    const uint32_t id = request.GetId();
    const bool set = IsSetForm(request);
    auto* config = StoredAs<CConfigPacket>(*m_state, eStoredConfig);
    auto* dgps = StoredAs<CDGPSConfigPacket>(*m_state, eStoredDgpsConfig);
    auto* features = StoredAs<CFeatureConfigPacket>(*m_state, eStoredFeatureConfig);
    const auto* bytes = request.FieldsAs<ZEMPByteValues>();
    bool handled = false;

    switch (id) {
    case 0x1E:
    case 0x25:
        CReporter::LogInfo(id == 0x1E ? "ZEMP command 0x1E hard reset" : "ZEMP command 0x25 Soft Reset");
        ResetReceiver(id == 0x1E);
        handled = true;
        break;
    case 0x1F:
        m_state->Settings().versionRequestFlags[0] = 1;
        if (set && bytes && bytes->values[1] == 1)
            m_state->Settings().versionRequestFlags[1] = 1;
        handled = true;
        break;
    case 0x22:
        if (!config) {
            CReporter::LogError("Attempt to change position mode without valid cfg!");
            m_sender.RequestConfig(module, id);
            break;
        }
        if (bytes)
            SetPositionMode(*config, bytes->values[0]);
        m_sender.SendConfig(module, *config, id, kMiniForm);
        handled = true;
        break;
    case 0x26:
        m_sender.SendRequest(module, kRequestHealth);
        handled = true;
        break;
    case 0x2C:
        if (!config) {
            CReporter::LogError("ZEMP operating params (0x2C) without valid config.");
            m_sender.RequestConfig(module, id);
            break;
        }
        if (const auto* parameters = request.FieldsAs<ZEMPOperatingParameters>(); set && parameters)
            SetOperatingParameters(*config, features, *parameters);
        handled = true;
        break;
    case 0x38:
        if (const auto* asked = request.FieldsAs<ZEMPSatDataRequest>();
            asked && asked->operation == 1 && asked->dataType == 3 && !m_state->Stored(eStoredHealth))
            m_sender.SendRequest(module, kRequestHealth);
        break;
    case 0x3F:
        if (const auto* item = request.FieldsAs<ZEMPItemRequest>())
            handled = CarryOutItem(*item);
        break;
    case 0x62:
        if (!config) {
            m_sender.RequestDGPSConfig(module, 0x6204);
            m_sender.RequestConfig(module, 0x6204);
            break;
        }
        if (const auto* mode = request.FieldsAs<ZEMPDGPSMode>();
            set && mode && (request.GetPayloadLength() == 1 || mode->hasStation))
            SetDGPSMode(*config, dgps, *mode);
        handled = true;
        break;
    case 0x6E:
    case 0x7C01:
    case 0x7C02:
    case 0x7C03:
        handled = true;
        break;
    case 0x70:
        if (set && bytes) {
            std::copy(bytes->values, bytes->values + 4, m_state->Settings().options);
            handled = true;
        }
        break;
    case 0x75:
        if (config && set && bytes) {
            const uint8_t choice = bytes->values[0] & 0x0F;
            if (choice == 1 || choice == 2)
                config->GetRecord().Byte<65>() = choice == 1 ? 0 : 1;
            LogConfiguration("ZEMP 0x75 OLIX 107", config->GetRecord());
            m_sender.SendConfig(module, *config, id, kMiniForm);
            handled = true;
        }
        break;
    case 0x77:
        if (const auto* words = request.FieldsAs<ZEMPWordValues>(); config && set && words) {
            ConfigRecord& record = config->GetRecord();
            for (int16_t& limit : record.correctionAgeLimits)
                limit = static_cast<int16_t>(words->values[0]);
            if (m_forwarder)
                (void)m_forwarder->NotifySettings({-1.0, -1.0, static_cast<float>(record.correctionAgeLimits[0]), -1, -1, 0x04});
            m_sender.SendConfig(module, *config, id, kMiniForm);
            handled = true;
        }
        break;
    case 0xBC:
        if (const auto* port = request.FieldsAs<ZEMPPortConfig>(); set && port)
            handled = SetClientPortSettings(request, *port);
        break;
    case 0x1A00:
        if (const auto* block = request.FieldsAs<ZEMPRawBlock>()) {
            QueueWrappedCorrections(*block, request.GetSourcePort());
            handled = true;
        }
        break;
    case 0x2C01:
        if (!config) {
            CReporter::LogError("ZEMP smart settings params (0x2C01) without valid config.");
            m_sender.RequestConfig(module, id);
            break;
        }
        if (const auto* value = request.FieldsAs<ZEMPLongValue>(); set && value) {
            config->GetRecord().floatSetting4 = std::bit_cast<float>(value->value);
            ValidateConfig(*config);
            m_sender.SendConfig(module, *config, id, kFullForm);
            handled = true;
        }
        break;
    case 0x2C02:
        if (!config || !features) {
            CReporter::LogError("ZEMP feature config switches (0x2C02) without valid config.");
            m_sender.SendRequest(module, kRequestFeatureConfig);
            m_sender.RequestConfig(module, id);
            break;
        }
        if (const auto* switches = request.FieldsAs<ZEMPFeatureSwitches>(); set && switches) {
            SwitchFeatures(*config, *features, *switches);
            handled = true;
        }
        break;
    case 0x2C11: {
        auto* antenna = StoredAs<CAntennaConfigPacket>(*m_state, eStoredAntennaConfig);
        if (!antenna) {
            CReporter::LogError("ZEMP antenna config switches (0x2C11) without valid config.");
            m_sender.SendRequest(module, kRequestAntennaConfig);
            break;
        }
        if (const auto* value = request.FieldsAs<ZEMPWordAndBytes>(); set && value) {
            AntennaConfigRecord& record = antenna->GetRecord();
            record.antennaValue = static_cast<int16_t>(value->value);
            if (record.antennaValue > 3)
                record.antennaByte = 2;
            if (record.antennaValue < 0 || record.antennaValue > kMaxAntennaValue)
                record.antennaValue = 0;
            m_sender.SendAntennaConfig(module, *antenna, id);
            handled = true;
        }
        break;
    }
    case 0x3901:
        if (const auto* masks = request.FieldsAs<ZEMPSVMaskRequest>(); set && masks)
            handled = SetSatelliteMasks(*masks);
        break;
    case 0x7C00:
        if (config && set && bytes) {
            HandleZEMP7C00(*config, bytes->values[0]);
            handled = true;
        }
        break;
    case 0x8E89:
        if (const auto* fields = request.FieldsAs<ZEMPDGPSConfig>(); dgps && set && fields) {
            SetDGPSConfiguration(*dgps, *fields);
            handled = true;
        }
        break;
    case 0x8EA500:
        if (const auto* list = request.FieldsAs<ZEMPSVList>(); dgps && set && list) {
            SelectSbas(*dgps, *list);
            handled = true;
        }
        break;
    case 0x8EB102:
        if (const auto* report = request.FieldsAs<ZEMPReportRequest>(); config && set && report) {
            SetModuleReports(*config, *report);
            handled = true;
        } else {
            m_sender.SendRequest(module, kRequestModuleReport);
        }
        break;
    case 0x8EB103:
        if (const auto* switches = request.FieldsAs<ZEMPConfigReport>(); config && set && switches) {
            ApplyConfigSwitches(config->GetRecord(), *switches);
            ValidateConfig(*config);
            m_sender.SendConfig(module, *config, id, kFullForm);
            handled = true;
        }
        break;
    default:
        break;
    }
    if (handled)
        request.SetHandled(true);
}

void CReceiverStateManager::SetPositionMode(CConfigPacket& config, uint8_t mode)
{
    static constexpr int kModes[] = {3, -1, 5, 0, 1};
    if (mode < std::size(kModes) && kModes[mode] >= 0)
        config.GetRecord().positionMode = static_cast<uint8_t>(kModes[mode]);
}

void CReceiverStateManager::SetOperatingParameters(
    CConfigPacket& config, const CFeatureConfigPacket* features, const ZEMPOperatingParameters& parameters)
{
    ConfigRecord& record = config.GetRecord();
    record.operatingParameter = parameters.mode;
    const float elevation = parameters.values[0], signal = parameters.values[1], pdop = parameters.values[2];
    // Without a stored feature configuration the alternate masks cannot be in force.
    if (!features || features->GetRecord().egpsSwitch == 0) {
        record.elevationMask = elevation;
        record.signalMask = signal;
        record.pdopMask = pdop;
        if (m_forwarder)
            (void)m_forwarder->NotifySettings({record.elevationMask, record.pdopMask, -1.0f, -1, -1, 0x03});
    } else {
        m_state->Settings().saved = MaskSet{pdop, elevation, signal};
    }
    ValidateConfig(config);
    LogConfiguration("ZEMP 0x2C OLIX 107", record);
    m_sender.SendConfig(m_comm->GetModulePortIndex(), config, 0x2C, kMiniForm);
}

void CReceiverStateManager::LogConfiguration(const char* title, const ConfigRecord& record) const
{
    CReporter::LogInfo("%s: %.1f %.1f %1.f %d %d %d %d %d %d %d %d %d %d %d", title,
        record.elevationMask * kDegreesPerRadian, record.signalMask, record.pdopMask, record.correctionAgeLimits[0],
        record.Byte<92>(), record.Byte<317>(), record.Byte<318>(), record.Byte<60>(), record.Byte<61>(),
        record.Byte<62>(), record.Byte<63>(), record.Byte<64>(), record.Byte<65>(), record.Byte<78>());
}

void CReceiverStateManager::SetDGPSMode(CConfigPacket& config, CDGPSConfigPacket* dgps, const ZEMPDGPSMode& request)
{
    const uint32_t module = m_comm->GetModulePortIndex();
    const uint8_t mode = request.mode;
    m_state->Settings().dgpsMode = mode;
    static constexpr int kConfigModes[] = {0, 5, 3, 3, 0, 3, -1, 3};
    if (mode < std::size(kConfigModes) && kConfigModes[mode] >= 0)
        config.GetRecord().dgpsMode = static_cast<uint8_t>(kConfigModes[mode]);
    m_sender.SendConfig(module, config, 0x6200, kMiniForm);

    const int32_t station = request.hasStation ? static_cast<int16_t>(request.station) : -1;
    if (request.hasStation && dgps) {
        dgps->GetRecord().stationId = static_cast<int16_t>(request.station);
        ValidateDGPSConfig(*dgps, &config);
        m_sender.SendDGPSConfig(module, *dgps, 0x6204);
    }
    if (m_fixes) {
        CorrectionInfo info;
        info.mode = mode;
        info.wordB = static_cast<uint32_t>(station);
        info.mask = request.hasStation ? CorrectionInfo::kMode | CorrectionInfo::kWordB : CorrectionInfo::kMode;
        (void)m_fixes->SetCorrectionInfo(info);
    }
    if (m_forwarder)
        (void)m_forwarder->NotifySettings({-1.0, -1.0, -1.0f, station, -1, static_cast<uint8_t>(request.hasStation ? 0x08 : 0)});
}

void CReceiverStateManager::SwitchFeatures(
    CConfigPacket& config, CFeatureConfigPacket& features, const ZEMPFeatureSwitches& request)
{
    const uint32_t module = m_comm->GetModulePortIndex();
    const uint8_t* switches = request.switches;
    if (switches[0] != kUnchanged) {
        SwitchParameterSet(module, switches[0]);
        features.GetRecord().egpsSwitch = switches[0];
    }
    if (switches[1] != kUnchanged)
        features.GetRecord().barometerSwitch = switches[1];
    if (switches[2] != kUnchanged)
        config.GetRecord().Byte<92>() = switches[2];
    if (switches[3] != kUnchanged)
        config.GetRecord().Byte<317>() = config.GetRecord().Byte<318>() = switches[3];
    ValidateConfig(config);
    m_sender.SendConfig(module, config, 0x2C02, kMiniForm);
    ValidateFeatureConfig(features);
    m_sender.SendFeatureConfig(module, features, 0x2C02);
}

void CReceiverStateManager::SwitchParameterSet(uint32_t port, uint8_t value)
{
    auto* features = StoredAs<CFeatureConfigPacket>(*m_state, eStoredFeatureConfig);
    auto* config = StoredAs<CConfigPacket>(*m_state, eStoredConfig);
    if (!features || !config || value == features->GetRecord().egpsSwitch)
        return;
    ConfigRecord& record = config->GetRecord();
    ClientSettings& settings = m_state->Settings();
    const MaskSet inForce{record.pdopMask, record.elevationMask, record.signalMask};
    const MaskSet next = value != 0 ? settings.alternate : settings.saved;
    if (value != 0)
        settings.saved = inForce;
    record.pdopMask = next.pdopMask;
    record.elevationMask = next.elevationMask;
    record.signalMask = next.signalMask;
    m_sender.SendConfig(port, *config, 0x2C, kMiniForm);
    if (m_forwarder)
        (void)m_forwarder->NotifySettings({record.elevationMask, record.pdopMask, -1.0f, -1, -1, 0x03});
}

bool CReceiverStateManager::CarryOutItem(const ZEMPItemRequest& item)
{
    const uint32_t module = m_comm->GetModulePortIndex();
    switch (item.selector) {
    case 0x22: {
        const uint8_t satellite = item.values[1];
        const bool sbas = satellite >= kFirstSbasSatellite && satellite <= kLastSbasSatellite;
        m_sender.SendForceTrackCommand(module, item.values[0], satellite, sbas ? 1 : 0, 0);
        return true;
    }
    case 0x23: {
        ClientSystem system;
        if (!ClientSystemOf(item.values[1], system)) {
            CReporter::LogError("ZEMP 0x3F: unknown satellite system %u", item.values[1]);
            return false;
        }
        m_sender.SendForceTrackCommand(module, item.values[0], item.values[2], system.systemIndex, item.values[3]);
        return true;
    }
    case 0x40:
        SwitchClientDatLog(item);
        return true;
    default:
        return false;
    }
}

void CReceiverStateManager::SwitchClientDatLog(const ZEMPItemRequest& item)
{
    if (item.flag == 0) {
        CloseClientDatLog();
        return;
    }
    // One client recording at a time: a second start would only be told "opened" for a file that
    // is never made.
    ClientDatPath path;
    const char* refusal = "texts missing";
    if (m_clientDatLog && m_clientDatLog->IsOpen())
        refusal = "a recording is open";
    else if (item.hasTexts && ConfineClientDatPath({item.folder, item.folderLength}, {item.fileName, item.fileNameLength},
                                  CConfigManager::GetInstance()->m_DatFileDir.Value(), path, refusal))
        refusal = nullptr;
    if (refusal) {
        m_refusals.Refuse("ZEMP 0x3F: .dat log refused (%s)", refusal);
        return;
    }
    const bool opened = OpenDatLog(path.folder.c_str(), path.name.empty() ? nullptr : path.name.c_str()) != 0;
    CReporter::LogInfo("ZEMP 0x3F: .dat log %s\\%s %s", path.folder.c_str(), path.name.c_str(),
        opened ? "opened" : "not opened");
}

bool CReceiverStateManager::SetClientPortSettings(const CZEMPPacket& request, const ZEMPPortConfig& fields)
{
    const std::optional<uint32_t> named = PortToChange(request, m_refusals);
    if (!named)
        return false;
    const uint32_t port = *named;
    // Even its own port is out of a client's reach when it is the module's, the boot port or one
    // the configuration locked.
    if (!m_comm->IsValidPort(port) || m_comm->GetPortFlag40(port) || port == m_comm->GetModulePortIndex()
        || port == m_comm->GetBootPortIndex()) {
        m_refusals.Refuse("ZEMP 0xBC: settings of port %u refused to port %u", port, request.GetSourcePort());
        return false;
    }
    const uint8_t* bytes = fields.settings;
    const bool flowKnown = bytes[5] == 0 || bytes[5] == 1 || bytes[5] == 2 || bytes[5] == 4 || bytes[5] == 8;
    uint32_t input = 0, output = 0;
    switch (bytes[6]) {
    case 0: input = m_comm->GetPortFlag20(port) ? kProtocolDetect : 0; break;
    case 2: input = 2; break;
    case 8: case 64: input = 8; break;
    case 16: input = 32; break;
    default: break;
    }
    if (bytes[7] == 2 || bytes[7] == 4)
        output = bytes[7];
    if (bytes[0] < 4 || bytes[0] > 12 || bytes[2] > 3 || bytes[3] > 2 || bytes[4] > 1 || !flowKnown || !input || !output) {
        m_refusals.Refuse("ZEMP 0xBC: settings out of range, port %u unchanged", port);
        return false;
    }
    CommPortSettings settings{};
    (void)m_comm->GetPortSettings(port, settings);
    settings.baudIndex = bytes[0];
    settings.dataBitsIndex = bytes[2];
    settings.parityIndex = bytes[3];
    settings.stopBitsIndex = bytes[4];
    settings.flowControl = bytes[5];
    (void)m_comm->SetPortSettings(port, settings);
    (void)m_comm->SetInputProtocol(port, input);
    (void)m_comm->SetOutputProtocol(port, output);
    (void)m_comm->SavePortOptions();
    return true;
}

void CReceiverStateManager::QueueWrappedCorrections(const ZEMPRawBlock& block, uint32_t source)
{
    auto raw = std::make_unique<OLIXRawPacket>();
    raw->subId = 0xFFFFFFFFu;
    raw->length = block.length;
    std::copy(block.bytes, block.bytes + block.length, raw->data);
    CCorrectionsPacket* packet = m_comm->GetPacketManager().GetCorrectionsPool().Parse(*raw);
    if (!packet)
        return;
    packet->SetSourcePort(source);
    if (!m_comm->AddPacket(packet))
        packet->Release();
}

bool CReceiverStateManager::SetSatelliteMasks(const ZEMPSVMaskRequest& request)
{
    bool applied = false;
    const uint32_t count = std::min<uint32_t>(request.systemCount, ZEMPSVMaskRequest::kMaxSystems);
    for (uint32_t k = 0; k < count; ++k) {
        const ZEMPSVMaskRequest::System& entry = request.systems[k];
        ClientSystem system;
        if (!ClientSystemOf(entry.system, system))
            continue;
        auto* mask = dynamic_cast<CSVMaskPacket*>(m_state->StoredSvMask(system.systemIndex));
        if (!mask)
            continue;
        applied = true;
        if (entry.count > system.satellites)
            continue;
        SVMaskRecord& record = mask->GetRecord();
        record.count = entry.count;
        std::copy(entry.satellites, entry.satellites + entry.count, record.masks);
        m_sender.SendSVMask(m_comm->GetModulePortIndex(), *mask);
    }
    return applied;
}

void CReceiverStateManager::HandleZEMP7C00(CConfigPacket& config, uint8_t choice)
{
    if (choice == 1 || choice == 2 || choice == 5) {
        config.GetRecord().Byte<64>() = 2;
        config.GetRecord().Byte<63>() = 1;
    }
    m_sender.SendConfig(m_comm->GetModulePortIndex(), config, 0x7C00, kMiniForm);
}

void CReceiverStateManager::SetDGPSConfiguration(CDGPSConfigPacket& dgps, const ZEMPDGPSConfig& request)
{
    static constexpr uint8_t kSources[] = {1, 2, 3, 4, 0};
    DGPSConfigRecord& record = dgps.GetRecord();
    record.source = request.mode < std::size(kSources) ? kSources[request.mode] : 3;
    record.byte10 = Bit(request.flags, 0) | Bit(request.flags, 1);
    ValidateDGPSConfig(dgps, StoredAs<CConfigPacket>(*m_state, eStoredConfig));
    m_sender.SendDGPSConfig(m_comm->GetModulePortIndex(), dgps, 0x8E89);
}

void CReceiverStateManager::SelectSbas(CDGPSConfigPacket& dgps, const ZEMPSVList& request)
{
    DGPSConfigRecord& record = dgps.GetRecord();
    // DGPS configuration byte n, for n from 11 to 51.
    auto byteAt = [&record](int n) -> uint8_t& {
        return n < 50 ? record.sbasSatellites[n - 11] : n == 50 ? record.byte50 : record.byte51;
    };
    static constexpr std::initializer_list<int> kGroups[] = {
        {}, {29, 26, 24}, {17, 15, 11}, {28, 20}, {29, 18}, {32, 31, 16}};
    const uint32_t count = std::min<uint32_t>(request.count, ZEMPSVList::kMaxPairs);
    for (uint32_t k = 0; k < count; ++k) {
        const uint8_t selector = request.satellites[k], value = request.values[k];
        if (selector == 0) {
            for (int n = 11; n <= 51; ++n)
                byteAt(n) = value;
        } else if (selector < std::size(kGroups)) {
            for (int n : kGroups[selector])
                byteAt(n) = value;
        } else if (selector == 10 || selector == 11) {
            byteAt(selector + 40) = value;
        } else if (selector >= kFirstSbasSatellite && selector <= kLastSbasSatellite) {
            byteAt(selector - 109) = value;
        }
    }
    ValidateDGPSConfig(dgps, StoredAs<CConfigPacket>(*m_state, eStoredConfig));
    m_sender.SendDGPSConfig(m_comm->GetModulePortIndex(), dgps, 0x8EA500);
}

void CReceiverStateManager::SetModuleReports(CConfigPacket& config, const ZEMPReportRequest& request)
{
    const uint8_t* values = request.values;
    ConfigRecord& record = config.GetRecord();
    if (values[0] == 1) {
        const uint8_t on = values[2] != 0 ? 1 : 0;
        if (values[1] & 1)
            record.Byte<103>() = on;
        if (values[1] & 2) {
            record.Byte<106>() = on;
            record.Byte<107>() = on ? 7 : 0;
        }
    }
    ValidateConfig(config);
    m_sender.SendConfig(m_comm->GetModulePortIndex(), config, 0x8EB102, kFullForm);
}

void CReceiverStateManager::ApplyConfigSwitches(ConfigRecord& record, const ZEMPConfigReport& request)
{
    // The request carries at most seven pairs, whatever its count says.
    const uint32_t count = std::min<uint32_t>(request.count, ZEMPConfigReport::kMaxPairs);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t value = request.second[i];
        switch (request.first[i]) {
        case 1:
            record.Byte<103>() = Bit(value, 0);
            record.Byte<106>() = Bit(value, 1);
            record.Byte<107>() = Bit(value, 2) ? 7 : 0;
            break;
        case 2:
            record.Byte<194>() = Bit(value, 0) ? 15 : 0;
            break;
        case 3:
            record.Byte<163>() = Bit(value, 0);
            record.Byte<165>() = Bit(value, 1);
            record.Byte<166>() = Bit(value, 2);
            break;
        case 5:
            record.Byte<207>() = Bit(value, 0);
            record.Byte<228>() = Bit(value, 2);
            record.Byte<211>() = Bit(value, 3) ? 7 : 0;
            break;
        case 6:
            record.Byte<251>() = Bit(value, 0);
            break;
        default:
            break;
        }
    }
}

void CReceiverStateManager::CloseClientDatLog()
{
    if (m_clientDatLog && m_clientDatLog->IsOpen()) {
        m_clientDatLog->Close();
        CReporter::LogInfo("ZEMP 0x3F: .dat log closed");
    }
}

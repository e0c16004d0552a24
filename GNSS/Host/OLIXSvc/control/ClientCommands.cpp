// The client commands' table, its dispatch, and their handlers.
#include "Host/OLIXSvc/control/ClientCommands.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/comms/RequestPort.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/control/ClientDatPath.h"
#include "Host/OLIXSvc/control/CorrectionSink.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/RefusalLog.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/receiver/ModuleConfigRules.h"
#include "Host/OLIXSvc/receiver/OLIXOutputHandler.h"
#include "Host/OLIXSvc/receiver/PositionFixManager.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/recording/DatLogger.h"
#include "Host/OLIXSvc/wire/CorrectionsPacket.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <memory>
#include <utility>

namespace {

// Form argument to SendConfig. The handlers below use the full form for 0x2C01, 0x8EB102 and
// 0x8EB103, and the mini form everywhere else.
constexpr uint8_t kFullForm = 1;
constexpr uint8_t kMiniForm = 2;
// Request numbers sent to the module through SendRequest, either directly or as a row's ask.
constexpr uint8_t kRequestHealth = 201;
constexpr uint8_t kRequestFeatureConfig = 212;
constexpr uint8_t kRequestModuleReport = 216;
constexpr uint8_t kRequestAntennaConfig = 220;
// Used only in LogConfiguration, to print the elevation mask in degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;
// A switch byte of request 0x2C02 that leaves its setting as it is.
constexpr uint8_t kUnchanged = 2;
// SetAntennaValue replaces antenna values below zero or above this with 0.
constexpr int32_t kMaxAntennaValue = 382;
// Satellite numbers 120 to 158 mark a force-track target as SBAS; in SelectSbas they address DGPS
// configuration bytes 11 to 49.
constexpr uint8_t kFirstSbasSatellite = 120;
constexpr uint8_t kLastSbasSatellite = 158;

// Input protocol used for port input code 0 when the port's flag 20 is on. Otherwise that code
// gives 0 and ApplyPortSettings refuses the request.
constexpr uint32_t kProtocolDetect = 16384;

// systemIndex picks the stored SV mask and the force-track system; satellites caps how many mask
// bytes are accepted for that system.
struct ClientSystem {
    uint8_t systemIndex;
    uint8_t satellites;
};

// Client system codes 1 to 6 of requests 0x3F and 0x3901.
bool ClientSystemOf(uint8_t code, ClientSystem& out)
{
    // Indexed by code minus one, so code 2 gives system index 3 with room for 36 mask bytes. Code
    // 0 and codes above 6 are rejected.
    static constexpr ClientSystem kSystems[] = {{0, 32}, {3, 36}, {2, 24}, {1, 39}, {4, 5}, {5, 30}};
    if (code < 1 || code > 6)
        return false;
    out = kSystems[code - 1];
    return true;
}

template <class T>
T* StoredAs(CReceiverState& state, StoredKind kind)
{
    // Null both when nothing of that kind is stored and when the stored packet has another type.
    return dynamic_cast<T*>(state.Stored(kind));
}

bool IsSetForm(const CZEMPPacket& request) { return request.GetCategory() == eCategorySetRequest; }

// The fields of a set-form request; null for a query or another layout.
template <class T>
const T* SetFormFields(const CZEMPPacket& request)
{
    return IsSetForm(request) ? request.FieldsAs<T>() : nullptr;
}

uint8_t Bit(uint8_t value, int bit) { return static_cast<uint8_t>((value >> bit) & 1); }

} // namespace

// Adapts a handler that takes decoded fields. The fields type comes from apply's signature through
// FieldsOf. A query form or a different layout returns false, so CarryOut leaves the request
// unhandled.
template <auto apply>
bool CClientCommands::OnSetForm(const CZEMPPacket& request, const Stored& stored)
{
    const auto* fields = SetFormFields<decltype(FieldsOf(apply))>(request);
    return fields && (this->*apply)(*fields, stored);
}

// Rows are matched on the whole id, so 0x6E01 does not reach the 0x6E row. needs lists the stored
// packets that the handler dereferences without checking. When one is missing, CarryOut logs
// missingLine if there is one and sends each ask instead of calling the handler. Rows with no asks
// and no line, such as 0x75 and 0x77, are then dropped silently.
const CClientCommands::Row CClientCommands::kRows[] = {
    {0x1E, Row::eNothing, {}, nullptr, &C::HardReset},
    {0x1F, Row::eNothing, {}, nullptr, &C::RequestVersion},
    {0x22, Row::eConfig, {AskConfig(0x22)}, "Attempt to change position mode without valid cfg!", &C::SetPositionMode},
    {0x25, Row::eNothing, {}, nullptr, &C::SoftReset},
    {0x26, Row::eNothing, {}, nullptr, &C::RequestHealth},
    {0x2C, Row::eConfig, {AskConfig(0x2C)}, "ZEMP operating params (0x2C) without valid config.", &C::SetOperatingParameters},
    {0x38, Row::eNothing, {}, nullptr, &C::RequestMissingHealth},
    {0x3F, Row::eNothing, {}, nullptr, &C::CarryOutItem},
    {0x62, Row::eConfig, {AskDgpsConfig(0x6204), AskConfig(0x6204)}, nullptr, &C::SetDGPSMode},
    {0x6E, Row::eNothing, {}, nullptr, &C::Accept},
    {0x70, Row::eNothing, {}, nullptr, &C::OnSetForm<&C::SetOptions>},
    {0x75, Row::eConfig, {}, nullptr, &C::OnSetForm<&C::SetDynamics>},
    {0x77, Row::eConfig, {}, nullptr, &C::OnSetForm<&C::SetCorrectionAgeLimit>},
    {0xBC, Row::eNothing, {}, nullptr, &C::SetClientPortSettings},
    {0x1A00, Row::eNothing, {}, nullptr, &C::QueueWrappedCorrections},
    {0x2C01, Row::eConfig, {AskConfig(0x2C01)}, "ZEMP smart settings params (0x2C01) without valid config.",
        &C::OnSetForm<&C::SetSmartSetting>},
    {0x2C02, Row::eConfig | Row::eFeatures, {AskFor(kRequestFeatureConfig), AskConfig(0x2C02)},
        "ZEMP feature config switches (0x2C02) without valid config.", &C::OnSetForm<&C::SwitchFeatures>},
    {0x2C11, Row::eAntenna, {AskFor(kRequestAntennaConfig)}, "ZEMP antenna config switches (0x2C11) without valid config.",
        &C::OnSetForm<&C::SetAntennaValue>},
    {0x3901, Row::eNothing, {}, nullptr, &C::OnSetForm<&C::SetSatelliteMasks>},
    {0x7C00, Row::eConfig, {}, nullptr, &C::OnSetForm<&C::HandleZEMP7C00>},
    {0x7C01, Row::eNothing, {}, nullptr, &C::Accept},
    {0x7C02, Row::eNothing, {}, nullptr, &C::Accept},
    {0x7C03, Row::eNothing, {}, nullptr, &C::Accept},
    {0x8E89, Row::eDgps, {}, nullptr, &C::OnSetForm<&C::SetDGPSConfiguration>},
    {0x8EA500, Row::eDgps, {}, nullptr, &C::OnSetForm<&C::SelectSbas>},
    {0x8EB102, Row::eConfig, {AskFor(kRequestModuleReport)}, nullptr, &C::SetModuleReports},
    {0x8EB103, Row::eConfig, {}, nullptr, &C::OnSetForm<&C::ApplyConfigSwitches>},
};

// The forwarder, fix manager and client .dat logger may be null, and every use of them checks
// first. The other references are kept, so their objects must outlive this one.
CClientCommands::CClientCommands(CReceiverState& state, COLIXOutputHandler& sender, CCommInterface& comm,
    CRefusalLog& refusals, CCorrectionSink* forwarder, CPositionFixManager* fixes, CDatLogger* clientDatLog,
    std::function<void(bool clearState)> resetReceiver)
    : m_state(state)
    , m_sender(sender)
    , m_comm(comm)
    , m_refusals(refusals)
    , m_forwarder(forwarder)
    , m_fixes(fixes)
    , m_clientDatLog(clientDatLog)
    , m_resetReceiver(std::move(resetReceiver))
{
}

// Only ids listed in kRows are acted on. The requirement check runs before the handler because
// handlers dereference stored.config, features, antenna or dgps without testing them. A handler
// that returns true marks the request handled; false leaves the request as it was.
void CClientCommands::CarryOut(CZEMPPacket& request)
{
    const uint32_t id = request.GetId();
    const Row* row = std::find_if(std::begin(kRows), std::end(kRows), [id](const Row& r) { return r.id == id; });
    if (row == std::end(kRows))
        return;
    // Taken once, so the pointers checked here are the same ones the handler then uses.
    const Stored stored = StoredPackets();
    const bool missing = ((row->needs & Row::eConfig) && !stored.config)
        || ((row->needs & Row::eFeatures) && !stored.features) || ((row->needs & Row::eAntenna) && !stored.antenna)
        || ((row->needs & Row::eDgps) && !stored.dgps);
    if (missing) {
        if (row->missingLine)
            m_refusals.Refuse(request.GetSourcePort(), request.GetId(), "%s", row->missingLine);
        for (const ModuleAsk& ask : row->asks)
            Ask(ask);
        return;
    }
    if ((this->*row->handler)(request, stored))
        request.SetHandled(true);
}

CClientCommands::Stored CClientCommands::StoredPackets() const
{
    return {StoredAs<CConfigPacket>(m_state, eStoredConfig), StoredAs<CDGPSConfigPacket>(m_state, eStoredDgpsConfig),
        StoredAs<CFeatureConfigPacket>(m_state, eStoredFeatureConfig),
        StoredAs<CAntennaConfigPacket>(m_state, eStoredAntennaConfig)};
}

void CClientCommands::Ask(const ModuleAsk& ask)
{
    switch (ask.kind) {
    case ModuleAsk::eConfig: m_sender.RequestConfig(ModulePort(), ask.value); break;
    case ModuleAsk::eDgpsConfig: m_sender.RequestDGPSConfig(ModulePort(), ask.value); break;
    case ModuleAsk::eRequest: m_sender.SendRequest(ModulePort(), static_cast<uint8_t>(ask.value)); break;
    case ModuleAsk::eNone: break;
    }
}

void CClientCommands::SendCheckedConfig(CConfigPacket& config, uint32_t reason, uint8_t form)
{
    // ValidateConfig gets the record by reference and runs before the send, so whatever it changes
    // is what the module receives.
    ValidateConfig(config);
    m_sender.SendConfig(ModulePort(), config, reason, form);
}

void CClientCommands::SendCheckedDgpsConfig(const Stored& stored, uint32_t reason)
{
    // Dereferences stored.dgps, so callers reach it only through eDgps rows or after testing
    // stored.dgps.
    ValidateDGPSConfig(*stored.dgps, stored.config);
    m_sender.SendDGPSConfig(ModulePort(), *stored.dgps, reason);
}

uint32_t CClientCommands::ModulePort() const { return m_comm.GetModulePortIndex(); }

bool CClientCommands::HardReset(const CZEMPPacket&, const Stored&)
{
    CReporter::LogInfo("ZEMP command 0x1E hard reset");
    // true tells the reset callback to clear state; the soft reset below passes false.
    m_resetReceiver(true);
    return true;
}

bool CClientCommands::SoftReset(const CZEMPPacket&, const Stored&)
{
    CReporter::LogInfo("ZEMP command 0x25 Soft Reset");
    m_resetReceiver(false);
    return true;
}

bool CClientCommands::RequestVersion(const CZEMPPacket& request, const Stored&)
{
    // Flag 0 is raised for every 0x1F request; flag 1 only for a set form whose second byte is 1.
    m_state.Settings().versionRequestFlags[0] = 1;
    if (const auto* bytes = SetFormFields<ZEMPByteValues>(request); bytes && bytes->values[1] == 1)
        m_state.Settings().versionRequestFlags[1] = 1;
    return true;
}

bool CClientCommands::SetPositionMode(const CZEMPPacket& request, const Stored& stored)
{
    // Maps client modes 0 to 4 onto the config's position mode, so 2 becomes 5 and 3 becomes 0.
    // Mode 1 and modes past the table leave the config unchanged, but it is sent either way. The
    // fields are read whatever the category.
    static constexpr int kModes[] = {3, -1, 5, 0, 1};
    if (const auto* bytes = request.FieldsAs<ZEMPByteValues>()) {
        const uint8_t mode = bytes->values[0];
        if (mode < std::size(kModes) && kModes[mode] >= 0)
            stored.config->GetRecord().positionMode = static_cast<uint8_t>(kModes[mode]);
    }
    m_sender.SendConfig(ModulePort(), *stored.config, 0x22, kMiniForm);
    return true;
}

bool CClientCommands::RequestHealth(const CZEMPPacket&, const Stored&)
{
    m_sender.SendRequest(ModulePort(), kRequestHealth);
    return true;
}

bool CClientCommands::SetOperatingParameters(const CZEMPPacket& request, const Stored& stored)
{
    const auto* parameters = SetFormFields<ZEMPOperatingParameters>(request);
    // A query form changes nothing but still counts as handled.
    if (!parameters)
        return true;
    ConfigRecord& record = stored.config->GetRecord();
    record.operatingParameter = parameters->mode;
    const float elevation = parameters->values[0], signal = parameters->values[1], pdop = parameters->values[2];
    // Without a stored feature configuration the alternate masks cannot be in force.
    if (!stored.features || stored.features->GetRecord().egpsSwitch == 0) {
        record.elevationMask = elevation;
        record.signalMask = signal;
        record.pdopMask = pdop;
        if (m_forwarder)
            (void)m_forwarder->NotifySettings({record.elevationMask, record.pdopMask, -1.0f, -1, -1, 0x03});
    } else {
        // While the alternate masks are in force, the client's values become the saved set, which
        // SwitchParameterSet loads back when the switch goes off; the config's masks stay
        // untouched. MaskSet lists pdop, elevation and signal in that order.
        m_state.Settings().saved = MaskSet{pdop, elevation, signal};
    }
    ValidateConfig(*stored.config);
    LogConfiguration("ZEMP 0x2C OLIX 107", record);
    m_sender.SendConfig(ModulePort(), *stored.config, 0x2C, kMiniForm);
    return true;
}

bool CClientCommands::RequestMissingHealth(const CZEMPPacket& request, const Stored&)
{
    if (const auto* asked = request.FieldsAs<ZEMPSatDataRequest>();
        asked && asked->operation == 1 && asked->dataType == 3 && !m_state.Stored(eStoredHealth))
        m_sender.SendRequest(ModulePort(), kRequestHealth);
    // Always returns false, so the request is never marked handled here. Health is requested only
    // for operation 1 with data type 3, and only when no health record is stored.
    return false;
}

bool CClientCommands::Accept(const CZEMPPacket&, const Stored&) { return true; }

bool CClientCommands::SetOptions(const ZEMPByteValues& bytes, const Stored&)
{
    // Copies four option bytes; OnSetForm has already ruled out the query form.
    std::copy(bytes.values, bytes.values + 4, m_state.Settings().options);
    return true;
}

bool CClientCommands::SetDynamics(const ZEMPByteValues& bytes, const Stored& stored)
{
    // Only the low nibble counts: 1 clears byte 65, 2 sets it to 1, and any other value leaves it
    // as it is. The config is sent in every case.
    const uint8_t choice = bytes.values[0] & 0x0F;
    if (choice == 1 || choice == 2)
        stored.config->GetRecord().Byte<65>() = choice == 1 ? 0 : 1;
    LogConfiguration("ZEMP 0x75 OLIX 107", stored.config->GetRecord());
    m_sender.SendConfig(ModulePort(), *stored.config, 0x75, kMiniForm);
    return true;
}

bool CClientCommands::SetCorrectionAgeLimit(const ZEMPWordValues& words, const Stored& stored)
{
    ConfigRecord& record = stored.config->GetRecord();
    // Every age limit gets the same client word, so the first one, which the forwarder is told,
    // equals all of them.
    for (int16_t& limit : record.correctionAgeLimits)
        limit = static_cast<int16_t>(words.values[0]);
    if (m_forwarder)
        (void)m_forwarder->NotifySettings({-1.0, -1.0, static_cast<float>(record.correctionAgeLimits[0]), -1, -1, 0x04});
    m_sender.SendConfig(ModulePort(), *stored.config, 0x77, kMiniForm);
    return true;
}

bool CClientCommands::SetClientPortSettings(const CZEMPPacket& request, const Stored&)
{
    const auto* port = SetFormFields<ZEMPPortConfig>(request);
    // A query form returns false and leaves the port alone.
    return port && ApplyPortSettings(request, *port);
}

bool CClientCommands::QueueWrappedCorrections(const CZEMPPacket& request, const Stored&)
{
    const auto* block = request.FieldsAs<ZEMPRawBlock>();
    if (!block)
        return false;
    auto raw = std::make_unique<OLIXRawPacket>();
    raw->subId = 0xFFFFFFFFu;
    raw->length = block->length;
    std::copy(block->bytes, block->bytes + block->length, raw->data);
    auto& pool = m_comm.GetPacketManager().GetCorrectionsPool();
    // A block the pool cannot parse is dropped, yet the request still counts as handled.
    if (CCorrectionsPacket* packet = pool.Parse(*raw, request.GetSourcePort())) {
        packet->SetSourcePort(request.GetSourcePort());
        // The packet is released when AddPacket does not take it.
        if (!m_comm.AddPacket(packet))
            packet->Release();
    }
    return true;
}

bool CClientCommands::SetSmartSetting(const ZEMPLongValue& value, const Stored& stored)
{
    // The 32-bit value is reinterpreted bit for bit, not converted, so 0x3F800000 becomes 1.0f.
    stored.config->GetRecord().floatSetting4 = std::bit_cast<float>(value.value);
    SendCheckedConfig(*stored.config, 0x2C01, kFullForm);
    return true;
}

bool CClientCommands::SwitchFeatures(const ZEMPFeatureSwitches& fields, const Stored& stored)
{
    CConfigPacket& config = *stored.config;
    CFeatureConfigPacket& features = *stored.features;
    const uint8_t* switches = fields.switches;
    // SwitchParameterSet runs before egpsSwitch is updated, because it compares the new value with
    // the stored switch and does nothing when they match. Updating the switch first would skip the
    // mask swap.
    if (switches[0] != kUnchanged) {
        SwitchParameterSet(ModulePort(), switches[0]);
        features.GetRecord().egpsSwitch = switches[0];
    }
    if (switches[1] != kUnchanged)
        features.GetRecord().barometerSwitch = switches[1];
    if (switches[2] != kUnchanged)
        config.GetRecord().Byte<92>() = switches[2];
    // Switch 3 writes bytes 317 and 318 together.
    if (switches[3] != kUnchanged)
        config.GetRecord().Byte<317>() = config.GetRecord().Byte<318>() = switches[3];
    // The config goes out before the feature config, and each is validated just before it is sent.
    SendCheckedConfig(config, 0x2C02, kMiniForm);
    ValidateFeatureConfig(features);
    m_sender.SendFeatureConfig(ModulePort(), features, 0x2C02);
    return true;
}

bool CClientCommands::SetAntennaValue(const ZEMPWordAndBytes& value, const Stored& stored)
{
    AntennaConfigRecord& record = stored.antenna->GetRecord();
    // The word is read as signed, so 0xFFFF is -1, which the range check below resets to 0.
    record.antennaValue = static_cast<int16_t>(value.value);
    // This test comes before the range check, so an out-of-range 500 still sets antennaByte to 2
    // while the value itself becomes 0.
    if (record.antennaValue > 3)
        record.antennaByte = 2;
    if (record.antennaValue < 0 || record.antennaValue > kMaxAntennaValue)
        record.antennaValue = 0;
    m_sender.SendAntennaConfig(ModulePort(), *stored.antenna, 0x2C11);
    return true;
}

bool CClientCommands::HandleZEMP7C00(const ZEMPByteValues& bytes, const Stored& stored)
{
    const uint8_t choice = bytes.values[0];
    // Choices 1, 2 and 5 set bytes 64 and 63; the config is sent whatever the choice.
    if (choice == 1 || choice == 2 || choice == 5) {
        stored.config->GetRecord().Byte<64>() = 2;
        stored.config->GetRecord().Byte<63>() = 1;
    }
    m_sender.SendConfig(ModulePort(), *stored.config, 0x7C00, kMiniForm);
    return true;
}

bool CClientCommands::SetDGPSMode(const CZEMPPacket& request, const Stored& stored)
{
    const auto* fields = SetFormFields<ZEMPDGPSMode>(request);
    // Nothing happens for a query, or for a payload longer than one byte that carries no station,
    // such as a mode followed by one stray byte.
    if (!fields || (request.GetPayloadLength() != 1 && !fields->hasStation))
        return true;
    const uint8_t mode = fields->mode;
    m_state.Settings().dgpsMode = mode;
    // Client DGPS mode to config mode: 1 gives 5; 2, 3, 5 and 7 give 3; 0 and 4 give 0. Mode 6,
    // and modes 8 and above, keep the config's mode, though the client setting above still records
    // them.
    static constexpr int kConfigModes[] = {0, 5, 3, 3, 0, 3, -1, 3};
    if (mode < std::size(kConfigModes) && kConfigModes[mode] >= 0)
        stored.config->GetRecord().dgpsMode = static_cast<uint8_t>(kConfigModes[mode]);
    m_sender.SendConfig(ModulePort(), *stored.config, 0x6200, kMiniForm);

    // -1 stands for no station. The station word is sign-extended, so 0xFFFF also gives -1.
    const int32_t station = fields->hasStation ? static_cast<int16_t>(fields->station) : -1;
    // The station reaches the DGPS configuration only when one is stored; either way it still goes
    // to the fix manager and the forwarder.
    if (fields->hasStation && stored.dgps) {
        stored.dgps->GetRecord().stationId = static_cast<int16_t>(fields->station);
        SendCheckedDgpsConfig(stored, 0x6204);
    }
    if (m_fixes) {
        CorrectionInfo info;
        info.mode = mode;
        // wordB gets the station's bit pattern, which is 0xFFFFFFFF when there is none; the mask
        // says whether wordB applies.
        info.wordB = static_cast<uint32_t>(station);
        info.mask = fields->hasStation ? CorrectionInfo::kMode | CorrectionInfo::kWordB : CorrectionInfo::kMode;
        (void)m_fixes->SetCorrectionInfo(info);
    }
    if (m_forwarder)
        (void)m_forwarder->NotifySettings({-1.0, -1.0, -1.0f, station, -1, static_cast<uint8_t>(fields->hasStation ? 0x08 : 0)});
    return true;
}

void CClientCommands::SwitchParameterSet(uint32_t port, uint8_t value)
{
    auto* features = StoredAs<CFeatureConfigPacket>(m_state, eStoredFeatureConfig);
    auto* config = StoredAs<CConfigPacket>(m_state, eStoredConfig);
    // Nothing changes when either record is missing or the switch already holds this value.
    if (!features || !config || value == features->GetRecord().egpsSwitch)
        return;
    ConfigRecord& record = config->GetRecord();
    ClientSettings& settings = m_state.Settings();
    const MaskSet inForce{record.pdopMask, record.elevationMask, record.signalMask};
    // Switching on stores the masks in force as the saved set and loads the alternate set.
    // Switching off loads the saved set back and leaves the alternate set as it was.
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

void CClientCommands::LogConfiguration(const char* title, const ConfigRecord& record) const
{
    // The elevation mask is printed in degrees, so 0.1745 radians shows as 10.0.
    CReporter::LogInfo("%s: %.1f %.1f %1.f %d %d %d %d %d %d %d %d %d %d %d", title,
        record.elevationMask * kDegreesPerRadian, record.signalMask, record.pdopMask, record.correctionAgeLimits[0],
        record.Byte<92>(), record.Byte<317>(), record.Byte<318>(), record.Byte<60>(), record.Byte<61>(),
        record.Byte<62>(), record.Byte<63>(), record.Byte<64>(), record.Byte<65>(), record.Byte<78>());
}

bool CClientCommands::CarryOutItem(const CZEMPPacket& request, const Stored&)
{
    const auto* item = request.FieldsAs<ZEMPItemRequest>();
    if (!item)
        return false;
    switch (item->selector) {
    case 0x22: {
        const uint8_t satellite = item->values[1];
        // Satellites 120 to 158 are flagged as SBAS in the force-track command; for example, 130
        // gives 1.
        const bool sbas = satellite >= kFirstSbasSatellite && satellite <= kLastSbasSatellite;
        m_sender.SendForceTrackCommand(ModulePort(), item->values[0], satellite, sbas ? 1 : 0, 0);
        return true;
    }
    case 0x23: {
        ClientSystem system;
        // values[1] is a client system code; an unknown code is refused and the request is left
        // unhandled.
        if (!ClientSystemOf(item->values[1], system)) {
            m_refusals.Refuse(request.GetSourcePort(), request.GetId(), "ZEMP 0x3F: unknown satellite system %u",
                item->values[1]);
            return false;
        }
        m_sender.SendForceTrackCommand(ModulePort(), item->values[0], item->values[2], system.systemIndex, item->values[3]);
        return true;
    }
    case 0x40:
        SwitchClientDatLog(request.GetSourcePort(), *item);
        return true;
    // Any other selector leaves the request unhandled.
    default:
        return false;
    }
}

void CClientCommands::SwitchClientDatLog(uint32_t port, const ZEMPItemRequest& item)
{
    // Flag 0 closes any open recording; every other flag asks for a new one.
    if (item.flag == 0) {
        CloseClientDatLog();
        return;
    }
    // One client recording at a time: a second start would only be told "opened" for a file that
    // is never made.
    ClientDatPath path;
    // Starts as the refusal for a request without texts. It is cleared only when
    // ConfineClientDatPath returns true, and refusal is passed to that call as well.
    const char* refusal = "texts missing";
    if (m_clientDatLog && m_clientDatLog->IsOpen())
        refusal = "a recording is open";
    else if (item.hasTexts && ConfineClientDatPath({item.folder, item.folderLength}, {item.fileName, item.fileNameLength},
                                  CConfigManager::GetInstance()->m_DatFileDir.Value(), path, refusal))
        refusal = nullptr;
    if (refusal) {
        m_refusals.Refuse(port, 0x3F, "ZEMP 0x3F: .dat log refused (%s)", refusal);
        return;
    }
    // Without a logger this logs "not opened" rather than refusing; an empty file name is passed
    // as null.
    const bool opened = m_clientDatLog
        && m_clientDatLog->OpenRecording(path.folder.c_str(), path.name.empty() ? nullptr : path.name.c_str());
    CReporter::LogInfo("ZEMP 0x3F: .dat log %s\\%s %s", path.folder.c_str(), path.name.c_str(),
        opened ? "opened" : "not opened");
}

void CClientCommands::CloseClientDatLog()
{
    if (m_clientDatLog && m_clientDatLog->IsOpen()) {
        m_clientDatLog->Close();
        CReporter::LogInfo("ZEMP 0x3F: .dat log closed");
    }
}

bool CClientCommands::ApplyPortSettings(const CZEMPPacket& request, const ZEMPPortConfig& fields)
{
    // When PortToChange gives no port, the request stays unhandled.
    const std::optional<uint32_t> named = PortToChange(request, m_comm, m_refusals);
    if (!named)
        return false;
    const uint32_t port = *named;
    const uint8_t* bytes = fields.settings;
    // Flow control must be one of 0, 1, 2, 4 or 8.
    const bool flowKnown = bytes[5] == 0 || bytes[5] == 1 || bytes[5] == 2 || bytes[5] == 4 || bytes[5] == 8;
    uint32_t input = 0, output = 0;
    // Client input codes map to the comm layer's protocols: 2 stays 2, 8 and 64 give 8, and 16
    // gives 32. Code 0 gives detection only when the port's flag 20 is on. Any other code leaves
    // input at 0, which refuses the request.
    switch (bytes[6]) {
    case 0: input = m_comm.GetPortFlag20(port) ? kProtocolDetect : 0; break;
    case 2: input = 2; break;
    case 8: case 64: input = 8; break;
    case 16: input = 32; break;
    default: break;
    }
    if (bytes[7] == 2 || bytes[7] == 4)
        output = bytes[7];
    // Every range is checked before any setting is written, so a refusal leaves the port
    // unchanged. Byte 1 is neither checked nor used.
    if (bytes[0] < 4 || bytes[0] > 12 || bytes[2] > 3 || bytes[3] > 2 || bytes[4] > 1 || !flowKnown || !input || !output) {
        m_refusals.Refuse(request.GetSourcePort(), request.GetId(), "ZEMP 0xBC: settings out of range, port %u unchanged",
            port);
        return false;
    }
    // The current settings are read first, so fields the request does not carry keep their values.
    CommPortSettings settings{};
    (void)m_comm.GetPortSettings(port, settings);
    settings.baudIndex = bytes[0];
    settings.dataBitsIndex = bytes[2];
    settings.parityIndex = bytes[3];
    settings.stopBitsIndex = bytes[4];
    settings.flowControl = bytes[5];
    (void)m_comm.SetPortSettings(port, settings);
    (void)m_comm.SetInputProtocol(port, input);
    (void)m_comm.SetOutputProtocol(port, output);
    (void)m_comm.SavePortOptions();
    return true;
}

bool CClientCommands::SetSatelliteMasks(const ZEMPSVMaskRequest& masks, const Stored&)
{
    bool applied = false;
    // Clamped to the room in systems.
    const uint32_t count = std::min<uint32_t>(masks.systemCount, ZEMPSVMaskRequest::kMaxSystems);
    for (uint32_t k = 0; k < count; ++k) {
        const ZEMPSVMaskRequest::System& entry = masks.systems[k];
        ClientSystem system;
        if (!ClientSystemOf(entry.system, system))
            continue;
        auto* mask = dynamic_cast<CSVMaskPacket*>(m_state.StoredSvMask(system.systemIndex));
        if (!mask)
            continue;
        // Set as soon as a known system has a stored mask, before the count check. So a request
        // whose only system has too many mask bytes still returns true without sending anything;
        // for example, code 1 allows 32 bytes, so 33 is skipped.
        applied = true;
        if (entry.count > system.satellites)
            continue;
        SVMaskRecord& record = mask->GetRecord();
        record.count = entry.count;
        std::copy(entry.satellites, entry.satellites + entry.count, record.masks);
        m_sender.SendSVMask(ModulePort(), *mask);
    }
    return applied;
}

bool CClientCommands::SetDGPSConfiguration(const ZEMPDGPSConfig& fields, const Stored& stored)
{
    static constexpr uint8_t kSources[] = {1, 2, 3, 4, 0};
    DGPSConfigRecord& record = stored.dgps->GetRecord();
    // Client modes 0 to 3 give sources 1 to 4, mode 4 gives 0, and any higher mode gives 3.
    record.source = fields.mode < std::size(kSources) ? kSources[fields.mode] : 3;
    // Either of the two low flag bits sets byte10 to 1: flags 2 or 3 give 1, and flags 0 gives 0.
    record.byte10 = Bit(fields.flags, 0) | Bit(fields.flags, 1);
    SendCheckedDgpsConfig(stored, 0x8E89);
    return true;
}

bool CClientCommands::SelectSbas(const ZEMPSVList& list, const Stored& stored)
{
    DGPSConfigRecord& record = stored.dgps->GetRecord();
    // DGPS configuration byte n, for n from 11 to 51.
    auto byteAt = [&record](int n) -> uint8_t& {
        // Bytes 11 to 49 live in sbasSatellites starting at index 0; bytes 50 and 51 have fields
        // of their own.
        return n < 50 ? record.sbasSatellites[n - 11] : n == 50 ? record.byte50 : record.byte51;
    };
    // Selectors 1 to 5 set fixed groups of bytes. Entry 0 is never used, because selector 0 is
    // handled first.
    static constexpr std::initializer_list<int> kGroups[] = {
        {}, {29, 26, 24}, {17, 15, 11}, {28, 20}, {29, 18}, {32, 31, 16}};
    const uint32_t count = std::min<uint32_t>(list.count, ZEMPSVList::kMaxPairs);
    for (uint32_t k = 0; k < count; ++k) {
        const uint8_t selector = list.satellites[k], value = list.values[k];
        // Selector 0 sets all 41 bytes. Selectors 10 and 11 set bytes 50 and 51. Satellite 120
        // sets byte 11 and satellite 158 sets byte 49. Selectors 6 to 9, 12 to 119 and above 158
        // are ignored.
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
    SendCheckedDgpsConfig(stored, 0x8EA500);
    return true;
}

bool CClientCommands::SetModuleReports(const CZEMPPacket& request, const Stored& stored)
{
    const auto* report = SetFormFields<ZEMPReportRequest>(request);
    // What cannot be set is asked for, as when no configuration is stored.
    if (!report) {
        m_sender.SendRequest(ModulePort(), kRequestModuleReport);
        // false leaves the request unhandled, unlike the set form.
        return false;
    }
    const uint8_t* values = report->values;
    ConfigRecord& record = stored.config->GetRecord();
    // Only operation 1 changes anything. Bit 0 of values[1] selects byte 103, bit 1 selects bytes
    // 106 and 107, and values[2] turns them on or off. The config is sent even when nothing
    // changed.
    if (values[0] == 1) {
        const uint8_t on = values[2] != 0 ? 1 : 0;
        if (values[1] & 1)
            record.Byte<103>() = on;
        if (values[1] & 2) {
            record.Byte<106>() = on;
            record.Byte<107>() = on ? 7 : 0;
        }
    }
    SendCheckedConfig(*stored.config, 0x8EB102, kFullForm);
    return true;
}

bool CClientCommands::ApplyConfigSwitches(const ZEMPConfigReport& switches, const Stored& stored)
{
    ConfigRecord& record = stored.config->GetRecord();
    // The request carries at most seven pairs, whatever its count says.
    const uint32_t count = std::min<uint32_t>(switches.count, ZEMPConfigReport::kMaxPairs);
    for (uint32_t i = 0; i < count; ++i) {
        // Pairs are applied in order, so a later pair for the same group overrides an earlier one.
        const uint8_t value = switches.second[i];
        switch (switches.first[i]) {
        // Group 1 with value 5 sets byte 103 to 1, byte 106 to 0 and byte 107 to 7. Groups 0 and
        // 4, and groups 7 and above, change nothing.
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
    // Sent in full form whether or not any pair matched.
    SendCheckedConfig(*stored.config, 0x8EB103, kFullForm);
    return true;
}

// The reports module packets send without being asked, by packet kind.
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"

#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"
#include "Host/OLIXSvc/output/ZEMPStoredRecords.h"

#include <cstdlib>

namespace {

// Module packet IDs the dispatch below acts on; any other ID falls to the default case and sends
// nothing.
enum ModulePacketId : uint32_t {
    kNoFix = 2,
    kFullFix = 3,
    kMeasurement = 4,
    kAlmanac = 5,
    kEphemeris = 6,
    kUtc = 7,
    kIono = 8,
    kGpsMessage = 9,
    kAlmanacHealth = 10,
    kHealth = 15,
    kConfig = 19,
    kDgpsConfig = 22,
    kFeatureConfig = 23,
    kSvMask = 26,
    kRfPower = 28,
    kAntennaConfig = 38,
};

constexpr uint32_t kCompleteMeasurement = 1;
constexpr uint16_t kSatelliteDataMask2 = 0x0008; // mask 2 bit 3: satellite data as it arrives
constexpr uint32_t kHostReadingsPeriod = 30000;  // ms
constexpr uint32_t kAltimeterWindow = 300;       // ms

template <class Record>
const Record* RecordOfPacket(const COLIXPacketBase& packet)
{
    return RecordOf<Record>(packet);
}

} // namespace

void CZEMPOutputHandler::HandleOLIXPacket(COLIXPacketBase* packet, CReceiverState* statePointer)
{
    // Set before the argument checks, so the flag is true after every call, even one that returns
    // at once on a null packet or state.
    m_automatic = true;
    if (!packet || !statePointer)
        return;
    CReceiverState& state = *statePointer;
    // Each case takes its record from the packet and sends a report only when a record is
    // obtained; sub IDs or reason fields narrow some cases further.
    switch (packet->GetId()) {
    case kNoFix:
    case kFullFix:
        HandleFixPacket(*packet, state);
        break;
    case kMeasurement:
        // Only the complete-measurement sub ID is handled; other measurement packets are ignored.
        if (packet->GetSubId() == kCompleteMeasurement)
            HandleMeasurement(*packet, state);
        break;
    case kAlmanac:
        if (const auto* almanac = RecordOf<AlmanacRecord>(*packet)) {
            const uint32_t sub = packet->GetSubId();
            // Almanacs of the four listed module systems are reported; any other sub ID sends
            // nothing, even with a record.
            if (sub == eModuleGps || sub == eModuleGalileo || sub == eModuleQzss || sub == eModuleBeiDou)
                SendPacket(m_reports.GenAlmanac_0x40(*almanac), kAllPorts);
        }
        break;
    case kEphemeris:
        if (const auto* nav = RecordOf<NavRecord>(*packet)) {
            // The flags are stored for every ephemeris record, whether or not any port takes the
            // satellite data report.
            StoreSatFlags(*nav, packet->GetSubId());
            // Satellite data goes only to ports whose auto report mask 2 has bit 3 set, not to all
            // ports.
            for (uint32_t port = 0; port < PortCount(); ++port)
                if (m_ports[port]->autoReportMask2 & kSatelliteDataMask2)
                    SendToPort(m_reports.GenSatDataEphemeris_0x58(0, *nav), port);
        }
        break;
    case kUtc:
        // The receiver state has given the leap seconds to the time base when it stored the packet.
        if (const auto* utc = RecordOf<UTCParameters>(*packet)) {
            // Order: UTC parameters and time of week to every port, then the UTC satellite data
            // only to ports that ask for it through mask 2.
            SendPacket(m_reports.GenUTCParams_0x4F(*utc), kAllPorts);
            SendPacket(m_reports.GenTimeOfWeek_0x41(*CTimeBase::GetInstance()), kAllPorts);
            for (uint32_t port = 0; port < PortCount(); ++port)
                if (m_ports[port]->autoReportMask2 & kSatelliteDataMask2)
                    SendToPort(m_reports.GenSatDataUTC_0x58(*utc), port);
        }
        break;
    case kIono:
        if (const auto* iono = RecordOf<IonoRecord>(*packet))
            SendPacket(m_reports.GenSatDataIono_0x58(*iono), kAllPorts);
        break;
    case kGpsMessage:
        if (const auto* message = RecordOf<GPSMessageRecord>(*packet))
            SendPacket(m_reports.GenGPSMessage_0x48(*message), kAllPorts);
        break;
    case kAlmanacHealth:
        if (const auto* health = RecordOf<AlmanacHealthRecord>(*packet))
            SendPacket(m_reports.GenAlmanacHealth_0x49(*health, packet->GetSubId()), kAllPorts);
        break;
    case kHealth:
        HandleHealth(state);
        break;
    case kConfig:
        HandleConfig(*packet, state);
        break;
    case kDgpsConfig:
        if (const auto* dgps = RecordOf<DGPSConfigRecord>(*packet)) {
            // Every DGPS configuration packet is logged; only the two reason values below produce
            // a report, and any other reason is logged and dropped.
            CReporter::LogInfo("eOLX_PACKET_DGPS_CFG: 0x%X", dgps->reason);
            if (dgps->reason == 0x8E89)
                SendPacket(m_reports.GenDGPSConfig_0x8F89(dgps), kAllPorts);
            else if (dgps->reason == 0x8EA500)
                SendPacket(m_reports.GenSVList_0x8FA5(dgps), kAllPorts);
        }
        break;
    case kFeatureConfig: {
        const auto* features = RecordOf<FeatureConfigRecord>(*packet);
        // The feature switches report combines the packet's features with the stored
        // configuration, so nothing is sent before a configuration is stored, nor for any reason
        // other than 0x2C02.
        const auto* config = StoredRecord<ConfigRecord>(state, eStoredConfig);
        if (features && config && features->reason == 0x2C02)
            SendPacket(m_reports.GenFeatureSwitches_0x4C02(*features, *config), kAllPorts);
        break;
    }
    case kSvMask:
        if (const auto* masks = RecordOf<SVMaskRecord>(*packet))
            SendPacket(m_reports.GenSVMasks0x5901(*masks), kAllPorts);
        break;
    case kRfPower:
        if (const auto* rf = RecordOf<RFPowerRecord>(*packet))
            SendPacket(m_reports.GenModuleReport_0x8FB102(*rf), kAllPorts);
        break;
    case kAntennaConfig:
        // The record is fetched in the if-initializer so its reason is read only when a record
        // exists.
        if (const auto* antenna = RecordOf<AntennaConfigRecord>(*packet); antenna && antenna->reason == 0x2C11)
            SendPacket(m_reports.GenAntennaSwitches_0x4C11(*antenna), kAllPorts);
        break;
    default:
        break;
    }
}

void CZEMPOutputHandler::HandleFixPacket(const COLIXPacketBase& packet, CReceiverState& state)
{
    // Fix packets are ignored until the receiver state has stored a configuration.
    if (!state.Stored(eStoredConfig))
        return;
    // Both fix kinds are read only for their time of week t in ms; a missing record drops the
    // packet with no reports at all.
    const bool fullFix = packet.GetId() == kFullFix;
    uint32_t t = 0;
    if (fullFix) {
        const auto* fix = RecordOf<FixRecord>(packet);
        if (!fix)
            return;
        t = fix->timeOfWeek;
    } else {
        const auto* noFix = RecordOf<NoFixRecord>(packet);
        if (!noFix)
            return;
        t = noFix->timeOfWeek;
    }
    // The altimeter's reading goes with the port's position epochs when it is recent.
    const auto* features = StoredRecord<FeatureConfigRecord>(state, eStoredFeatureConfig);
    const AltimeterStatus& altimeter = state.Altimeter();
    // Altimeter reports need the barometer switch on in the stored features and a nonzero pressure
    // reading.
    if (features && features->barometerSwitch != 0 && altimeter.pressure != 0.0f) {
        for (uint32_t port = 0; port < PortCount(); ++port) {
            const ZEMPPortOptions& options = *m_ports[port];
            // A port takes the report only on its position epochs, where t minus the offset is a
            // multiple of the period; period 0 skips the port instead of dividing by zero.
            // Example: period 1000, offset 200, t 5200 gives epoch 5000.
            if (options.positionPeriod == 0 || (t - options.positionOffset) % options.positionPeriod != 0)
                continue;
            const uint32_t epoch = t - options.positionOffset;
            // The signed 64-bit difference lets a reading either before or after the epoch count.
            // Example: pressureTime 5100 against epoch 5000 gives age 100, under 300, so it is
            // sent; 5400 gives 400 and is not.
            const int64_t age = static_cast<int64_t>(altimeter.pressureTime) - static_cast<int64_t>(epoch);
            if (std::llabs(age) < kAltimeterWindow)
                SendToPort(m_reports.GenAuxFix_0x9C00(epoch, altimeter), port);
        }
    }
    // Satellite data updates go out only while the pending ephemerides are flagged as changed.
    if (m_auto.pending.changed)
        SendSatDataUpdates(state, fullFix);
    // Host readings go out once per 30 s boundary of time of week: at t 60000 with last 30000 they
    // are sent and last becomes 60000, so a repeated fix at 60000 sends nothing.
    if (t % kHostReadingsPeriod == 0 && t != m_auto.lastHostReadings) {
        SendPacket(m_reports.GenHostReadings_0x53(Host()), kAllPorts);
        m_auto.lastHostReadings = t;
    }
}

void CZEMPOutputHandler::HandleMeasurement(const COLIXPacketBase& packet, CReceiverState& state)
{
    const auto* config = StoredRecord<ConfigRecord>(state, eStoredConfig);
    const auto* arrived = RecordOf<MeasurementRecord>(packet);
    // Needs a stored configuration and a record; a measurement with the same time of week as the
    // last handled one is dropped, so duplicates send nothing to any port.
    if (!config || !arrived || arrived->timeOfWeek == m_auto.lastMeasurement)
        return;
    const uint32_t t = arrived->timeOfWeek;
    m_auto.lastMeasurement = t;
    const auto* m = StoredRecord<MeasurementRecord>(state, eStoredMeasurement);
    // The time of week report goes out at most once per whole second, and only when the stored
    // measurement's time status is above 1; the arrived record's status is not consulted.
    if (t % 1000 == 0 && t != m_auto.lastTimeOfWeek && m && m->timeStatus > 1) {
        SendPacket(m_reports.GenTimeOfWeek_0x41(*CTimeBase::GetInstance()), kAllPorts);
        m_auto.lastTimeOfWeek = t;
    }
    // A port sends when its mode is nonzero, t is a multiple of its interval and it has not
    // already sent at this t. Example: interval 5000 sends at t 10000 and 15000 but not at 12000.
    for (uint32_t port = 0; port < PortCount(); ++port) {
        ZEMPPortOptions& options = *m_ports[port];
        // An interval of 0 (only a damaged options file gives one) sends nothing.
        if (options.measurementMode == 0 || options.measurementInterval == 0 ||
            t % options.measurementInterval != 0 || t == options.lastMeasurementTime)
            continue;
        // With the newer framing the port gets the combined GNSS measurements with the current fix
        // and configuration; otherwise it gets the two older records, both built from the stored
        // measurement and the port's options.
        if (m_newerFraming) {
            SendGNSSMeasurements(m, CurrentFixOf(state), config, port);
        } else {
            SendToPort(m_reports.GenMeasRecord_0x6F01(m, options), port);
            SendToPort(m_reports.GenMeasAux_0x6F10(m, options), port);
        }
        // Recording t keeps a second handling of the same epoch from resending to this port.
        options.lastMeasurementTime = t;
    }
}

void CZEMPOutputHandler::HandleConfig(const COLIXPacketBase& packet, CReceiverState& state)
{
    const auto* config = RecordOf<ConfigRecord>(packet);
    if (!config)
        return;
    CReporter::LogInfo("eOLX_PACKET_CFG: 0x%X", config->reason);
    // Periods are recomputed before the echo, so reports built from port options, such as the
    // output rate, use the recomputed values, and they are recomputed again after the echo is
    // sent.
    RecomputePeriods();
    SendReportOfReason(config->reason, *config, state);
    RecomputePeriods();
}

// Echoes to the clients the change that a configuration packet answers.
void CZEMPOutputHandler::SendReportOfReason(uint32_t reason, const ConfigRecord& config, CReceiverState& state)
{
    // Each known reason maps to one report; unknown reasons send nothing.
    switch (reason) {
    case 0x2C:
        SendPacket(m_reports.GenOperatingParams_0x4C(config), kAllPorts);
        break;
    case 0x75:
        SendPacket(m_reports.GenConfigEcho_0x76(config), kAllPorts);
        break;
    case 0x77:
        SendPacket(m_reports.GenConfigValue_0x78(config), kAllPorts);
        break;
    case 0x2C01:
        SendPacket(m_reports.GenSmartSettings_0x4C01(config), kAllPorts);
        break;
    case 0x6200:
    case 0x6204:
        // Both reasons send the DGPS mode built from the receiver state rather than from the
        // configuration record.
        SendPacket(GenDGPSModeOfState(state), kAllPorts);
        break;
    case 0x7C00:
        // Each port gets an output rate report built from its own options and sent to that port
        // only.
        for (uint32_t port = 0; port < PortCount(); ++port)
            SendToPort(m_reports.GenOutputRate_0x7D00(*m_ports[port]), port);
        break;
    case 0x8EB103:
        // This reason reports the stored configuration, not the packet's record, and sends nothing
        // when none is stored.
        if (const auto* stored = StoredRecord<ConfigRecord>(state, eStoredConfig))
            SendPacket(m_reports.GenConfigReport_0x8FB103(*stored), kAllPorts);
        break;
    default:
        break;
    }
}

void CZEMPOutputHandler::HandleHealth(CReceiverState& state)
{
    // Health reports go out for every health packet; the configuration status goes out only when
    // health byte 0 differs from the remembered value.
    SendHealth(state);
    const auto* health = StoredRecord<HealthRecord>(state, eStoredHealth);
    if (health && health->bytes[0] != m_auto.lastHealthByte) {
        m_auto.lastHealthByte = health->bytes[0];
        SendConfigStatus(state);
    }
}

CHostManager& CZEMPOutputHandler::Host()
{
    // An injected host manager takes precedence; otherwise the global instance is used.
    return m_host ? *m_host : *CPellowHostManager::GetInstance();
}

void CZEMPOutputHandler::RecomputePeriods()
{
    for (auto& options : m_ports)
        options->RecomputePeriods();
}

OLIXPacketOut* CZEMPOutputHandler::GenDGPSModeOfState(CReceiverState& state)
{
    const PositionFix* fix = CurrentFixOf(state);
    // Without a DGPS configuration the station value is 0.
    const auto* dgps = StoredRecord<DGPSConfigRecord>(state, eStoredDgpsConfig);
    ClientSettings& settings = state.Settings();
    // The fix is passed only when its valid field is exactly 1, otherwise null; the station ID is
    // truncated to 16 bits.
    return m_reports.GenDGPSMode_0x82(fix && fix->valid == 1 ? fix : nullptr, settings.dgpsMode,
                            dgps ? static_cast<uint16_t>(dgps->stationId) : 0);
}

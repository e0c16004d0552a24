// Requests about a port's options: the ZEMP options of the requesting port (set forms change and
// save them), a port's NMEA options and a port's serial configuration.
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/comms/RequestPort.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/output/NMEAOutputHandler.h"

#include <algorithm>

namespace {

constexpr uint32_t kMinMeasurementIntervalS = 1000; // ms, by whole seconds
constexpr uint32_t kMinMeasurementIntervalMs = 100;

} // namespace

bool CZEMPOutputHandler::AnswerOptionRequest(const CZEMPPacket& request)
{
    const uint32_t port = request.GetSourcePort();
    // Options are kept per source port, and a source port at or beyond PortCount gets no answer.
    if (port >= PortCount())
        return false;
    ZEMPPortOptions& options = *m_ports[port];
    // Get and set requests share one path. A set changes the options only when its fields parse
    // (FieldsAs is non-null), and the answer then reports the options as they now stand.
    const bool set = request.GetCategory() == eCategorySetRequest;
    const auto* bytes = request.FieldsAs<ZEMPByteValues>();
    OLIXPacketOut* answer = nullptr;
    uint32_t target = port;
    switch (request.GetId()) {
    case 0x35:
        if (set && bytes) {
            options.positionByte = bytes->values[0];
            options.velocityByte = bytes->values[1];
            options.timingByte = bytes->values[2];
            options.auxiliaryByte = bytes->values[3];
        }
        answer = m_reports.GenIOOptions_0x55(options);
        break;
    case 0x6B00:
    case 0x6B01: {
        const bool first = request.GetId() == 0x6B00;
        if (const auto* stats = request.FieldsAs<ZEMPStatsSwitch>(); set && stats)
            (first ? options.statisticsA : options.statisticsB) = stats->mode != 0 ? 1 : 0;
        answer = first ? m_reports.GenStatsSwitchA_0x8B00(options) : m_reports.GenStatsSwitchB_0x8B01(options);
        // Statistics switch answers go to all ports; every other answer goes back to the
        // requesting port.
        target = kAllPorts;
        break;
    }
    case 0x6E01:
        if (set && bytes) {
            // A mode above 3 leaves the mode unchanged, but the interval is still updated.
            if (bytes->values[0] <= 3)
                options.measurementMode = bytes->values[0];
            // Seconds become milliseconds with a floor of 1000; e.g. 0 gives 1000 and 5 gives
            // 5000.
            options.measurementInterval = std::max<uint32_t>(bytes->values[1] * 1000u, kMinMeasurementIntervalS);
        }
        answer = m_reports.GenMeasOutputMode_0x6E01(options);
        break;
    case 0x6E05:
        if (const auto* interval = request.FieldsAs<ZEMPMeasOutputInterval>(); set && interval) {
            if (interval->mode <= 3)
                options.measurementMode = interval->mode;
            // The millisecond form has a floor of 100, so a request for 40 ms stores 100.
            options.measurementInterval = std::max(interval->intervalMs, kMinMeasurementIntervalMs);
        }
        answer = m_reports.GenMeasOutputInterval_0x6E05(options);
        break;
    case 0x7C00:
        if (set && bytes) {
            // The rate is clamped to 1 to 10 (0 gives 1, 25 gives 10), and RecomputePeriods runs
            // after each change to the rate or the multipliers.
            options.outputRate = std::clamp<uint32_t>(bytes->values[0], 1, 10);
            options.RecomputePeriods();
        }
        answer = m_reports.GenOutputRate_0x7D00(options);
        break;
    case 0x7C01:
        if (set && bytes) {
            options.autoReportMask1 = bytes->values[0];
            options.autoReportMask2 = bytes->values[1];
        }
        answer = m_reports.GenAutoReportMasks_0x7D01(options);
        break;
    case 0x7C02:
        if (const auto* words = request.FieldsAs<ZEMPWordValues>(); set && words) {
            // Signed multipliers, kept widened with their sign; a period of 0 sends nothing.
            options.periodMultiplier = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(words->values[0])));
            options.offsetMultiplier = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(words->values[1])));
            options.RecomputePeriods();
        }
        answer = m_reports.GenOutputDecimation_0x7D02(options);
        break;
    default:
        return false;
    }
    // Options are saved after every answered request, get or set, and the save's result does not
    // change the return value.
    SendPacket(answer, target);
    (void)SaveOptions();
    return true;
}

bool CZEMPOutputHandler::AnswerNMEAOptions(const CZEMPPacket& request, CNMEAOutputHandler* nmea)
{
    // A set request not yet marked handled is refused; get requests and handled sets are answered.
    if (!nmea || (!request.IsHandled() && request.GetCategory() == eCategorySetRequest))
        return false;
    const std::optional<uint32_t> named = PortNamedBy(request);
    if (!named)
        return false;
    const uint32_t port = *named;
    // The named port must be below PortCount and have NMEA options, or nothing is sent.
    const NMEAPortOptions* options = port < PortCount() ? nmea->GetPortOptions(port) : nullptr;
    if (!options)
        return false;
    switch (request.GetId()) {
    case 0x7A07: SendPacket(m_reports.GenNMEAOptions_0x7B07(port, *options), kAllPorts); break;
    case 0x7AC0: SendPacket(m_reports.GenNMEAIntervalMask_0x7BC0(port, *options), kAllPorts); break;
    // Any other id is answered with the format options, using selector 0 when the request carries
    // no format fields.
    default: {
        const auto* format = request.FieldsAs<ZEMPNMEAFormatOptions>();
        SendPacket(m_reports.GenNMEAFormatOptions_0x7BC6(port, format ? format->selector : 0, *options), kAllPorts);
        break;
    }
    }
    return true;
}

bool CZEMPOutputHandler::AnswerPortConfig(const CZEMPPacket& request)
{
    const std::optional<uint32_t> named = PortNamedBy(request);
    if (!request.FieldsAs<ZEMPPortConfig>() || !named
        || (!request.IsHandled() && request.GetCategory() == eCategorySetRequest))
        return false;
    const uint32_t port = *named;
    // This port is checked against the comm interface rather than PortCount.
    if (!m_comm || !m_comm->IsValidPort(port))
        return false;
    CommPortSettings settings;
    const uint32_t input = m_comm->GetInputProtocol(port);
    const uint32_t output = m_comm->GetOutputProtocol(port);
    // If the port settings cannot be read, nothing is sent and the request is reported as not
    // answered.
    if (!m_comm->GetPortSettings(port, settings))
        return false;
    SendPacket(m_reports.GenPortConfig_0xBC(port, settings, input, output), kAllPorts);
    return true;
}

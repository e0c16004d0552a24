// Answers to the requests clients send on their ports, and the requests that change a port's
// options. A request whose answer needs data the receiver does not hold stays unhandled, so that
// the client hears 0x13 instead.
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"
#include "Host/OLIXSvc/output/NMEAOutputHandler.h"
#include "Host/OLIXSvc/output/ZEMPStoredRecords.h"

#include <algorithm>

namespace {

// The request's bytes as a layout of single bytes; zeros when it came without them.
ZEMPByteValues BytesOf(const CZEMPPacket& request)
{
    // FieldsAs gives null when the request carries no byte layout; the copy then falls back to a
    // value-initialised layout, so callers may index `values` unconditionally.
    const auto* bytes = request.FieldsAs<ZEMPByteValues>();
    return bytes ? *bytes : ZEMPByteValues{};
}

// Every category other than the set request counts as a query, so only the set form is excluded.
bool IsQuery(const CZEMPPacket& request) { return request.GetCategory() != eCategorySetRequest; }

} // namespace

void CZEMPOutputHandler::HandleRequest(CZEMPPacket* request, CReceiverState* state, CNMEAOutputHandler* nmea)
{
    // Cleared on every call, before the null checks, so a rejected call still leaves it false.
    m_automatic = false;
    if (!request || !state)
        return;
    // Only a true answer marks the request handled; false leaves the flag as it was.
    if (AnswerRequest(*request, *state, nmea))
        request->SetHandled(true);
}

bool CZEMPOutputHandler::AnswerRequest(CZEMPPacket& request, CReceiverState& state, CNMEAOutputHandler* nmea)
{
    const uint32_t port = request.GetSourcePort();
    const bool query = IsQuery(request);
    const auto* config = StoredRecord<ConfigRecord>(state, eStoredConfig);
    const auto* m = StoredRecord<MeasurementRecord>(state, eStoredMeasurement);
    switch (request.GetId()) {
    case 0x1F: {
        // The set form whose second byte is 1 asks for no version report, yet the request still
        // counts as handled.
        const bool silent = !query && BytesOf(request).values[1] == 1;
        // A version block whose two platform bytes are both zero gives no report. The request's
        // category is passed through, so the set form gets the long report.
        if (!silent && (state.Version().platformHigh | state.Version().platformLow) != 0)
            SendPacket(m_reports.GenVersion_0x45(state.Version(), request.GetCategory()), kAllPorts);
        return true;
    }
    case 0x1F02:
        SendPacket(m_reports.GenVersionDetail_0x4502(state.Version()), kAllPorts);
        return true;
    case 0x21:
        SendPacket(m_reports.GenTimeOfWeek_0x41(*CTimeBase::GetInstance()), kAllPorts);
        return true;
    case 0x24: {
        const auto* selection = StoredRecord<SVSelectionRecord>(state, eStoredSvSelection);
        const PositionFix* fix = CurrentFixOf(state);
        // All three records must be stored, even though a valid fix makes the selection unused in
        // the report itself.
        if (!selection || !config || !fix)
            return false;
        // Only a valid flag of exactly 1 sends the fix; any other value sends the stored no-fix
        // and selection instead, and the no-fix may be null.
        const bool valid = fix->valid == 1;
        SendPacket(m_reports.GenSatSelection_0x6D(valid ? fix : nullptr,
                                        valid ? nullptr : StoredRecord<NoFixRecord>(state, eStoredNoFix),
                                        valid ? nullptr : selection),
                   kAllPorts);
        // The differential mode follows the selection report in the same answer.
        SendPacket(GenDGPSModeOfState(state), kAllPorts);
        return true;
    }
    case 0x27:
        if (!m)
            return false;
        SendPacket(m_reports.GenSignalLevels_0x47(BytesOf(request).values[0], m), kAllPorts);
        return true;
    case 0x29:
    case 0x2901: {
        const bool gps = request.GetId() == 0x29;
        const auto* health =
            StoredRecord<AlmanacHealthRecord>(state, gps ? eStoredGpsAlmanacHealth : eStoredQzssAlmanacHealth);
        if (!health)
            return false;
        // The almanac health report is built with sub-ID 0 for the GPS form (0x29) and 4 for the
        // QZSS form (0x2901).
        SendPacket(m_reports.GenAlmanacHealth_0x49(*health, gps ? 0 : 4), kAllPorts);
        return true;
    }
    case 0x2C:
    case 0x2C01:
        // Set forms and a missing configuration record both leave the request unhandled.
        if (!query || !config)
            return false;
        SendPacket(request.GetId() == 0x2C ? m_reports.GenOperatingParams_0x4C(*config)
                                           : m_reports.GenSmartSettings_0x4C01(*config),
                   kAllPorts);
        return true;
    case 0x2C02: {
        const auto* features = StoredRecord<FeatureConfigRecord>(state, eStoredFeatureConfig);
        if (!query || !config || !features)
            return false;
        SendPacket(m_reports.GenFeatureSwitches_0x4C02(*features, *config), kAllPorts);
        return true;
    }
    case 0x2C10:
        if (!query || !state.Stored(eStoredHealth))
            return false;
        SendConfigStatus(state);
        return true;
    case 0x2C11: {
        const auto* antenna = StoredRecord<AntennaConfigRecord>(state, eStoredAntennaConfig);
        if (!query || !antenna)
            return false;
        SendPacket(m_reports.GenAntennaSwitches_0x4C11(*antenna), kAllPorts);
        return true;
    }
    case 0x2D: {
        const auto* fix = StoredRecord<FixRecord>(state, eStoredFullFix);
        // Any stored full fix supplies its drift, whatever its validity.
        SendPacket(m_reports.GenOscillatorOffset_0x4D(fix ? fix->clockDrift : 0.0f), kAllPorts);
        return true;
    }
    case 0x33:
        // Without power readings (or a free packet) there is nothing to answer with.
        if (OLIXPacketOut* readings = m_reports.GenHostReadings_0x53(Host())) {
            SendPacket(readings, kAllPorts);
            return true;
        }
        return false;
    case 0x38:
        // The satellite data request decides for itself whether it was handled.
        return AnswerSatData(request, state);
    case 0x39:
        // Logged only; it is never handled, so the client hears 0x13.
        CReporter::LogNotice("ZEMP download/upload satellite system data received.");
        return false;
    case 0x3901:
        if (!query)
            return false;
        AnswerSVMasks(request, state);
        return true;
    case 0x3B:
        return AnswerSatStatus(request, state);
    case 0x3C:
        // Handled even when no measurement is stored; the null record is passed on.
        SendSatTracking(BytesOf(request).values[0], BytesOf(request).values[1], m);
        return true;
    case 0x62:
        if (!query || !config || !CurrentFixOf(state))
            return false;
        SendPacket(GenDGPSModeOfState(state), kAllPorts);
        return true;
    case 0x6B02:
    case 0x6B03: {
        // Before the first fix there are no statistics to send.
        const PositionFix* fix = CurrentFixOf(state);
        // A port index outside the port table, or no current fix, leaves the request unhandled.
        // The statistics depend on this port's options, so they go to this port alone rather than
        // to every port.
        if (port >= PortCount() || !fix)
            return false;
        const ZEMPPortOptions& options = *m_ports[port];
        SendToPort(request.GetId() == 0x6B02 ? m_reports.GenPositionStatsA_0x8B02(fix, options)
                                             : m_reports.GenPositionStatsB_0x8B03(fix, options),
                   port);
        return true;
    }
    case 0x70:
        SendPacket(m_reports.GenSettingsEcho_0x70(state.Settings().options), kAllPorts);
        return true;
    case 0x75:
    case 0x77:
        if (!query || !config)
            return false;
        SendPacket(request.GetId() == 0x75 ? m_reports.GenConfigEcho_0x76(*config)
                                           : m_reports.GenConfigValue_0x78(*config),
                   kAllPorts);
        return true;
    case 0x7A07:
    case 0x7AC0:
    case 0x7AC6:
        return AnswerNMEAOptions(request, nmea);
    case 0x8E89:
    case 0x8EA500: {
        const auto* dgps = StoredRecord<DGPSConfigRecord>(state, eStoredDgpsConfig);
        if (!query || !dgps)
            return false;
        SendPacket(request.GetId() == 0x8E89 ? m_reports.GenDGPSConfig_0x8F89(dgps) : m_reports.GenSVList_0x8FA5(dgps),
                   kAllPorts);
        return true;
    }
    case 0x8E9A: {
        SendPacket(m_reports.GenFixSummary_0x8F9A(StoredRecord<LastCorrectionRecord>(state, eStoredLastCorrection),
                                        CurrentFixOf(state)),
                   kAllPorts);
        // The auxiliary report follows only when an extended correction is stored and its type is
        // non-zero. The summary itself is sent even when its inputs are null.
        if (const auto* ext = StoredRecord<ExtCorrectionRecord>(state, eStoredExtCorrection); ext && ext->type != 0)
            SendPacket(m_reports.GenFixAux_0x8FB201(*ext), kAllPorts);
        return true;
    }
    case 0x8EB100: {
        if (!m || !config)
            return false;
        // Once per measurement epoch; a repeat within the epoch is handled without reports.
        if (m->timeOfWeek != m_auto.lastSatReports) {
            const auto* selectors = request.FieldsAs<ZEMPReportRequest>();
            // A request without the selector layout asks with three zero selectors.
            const ZEMPReportRequest values = selectors ? *selectors : ZEMPReportRequest{};
            SendSatReports(values.values[0], values.values[1], values.values[2], m);
            // Recorded only after the reports are sent, so a failed first request cannot suppress
            // a later one in the same epoch.
            m_auto.lastSatReports = m->timeOfWeek;
        }
        return true;
    }
    case 0x8EB103:
        if (!query || !config)
            return false;
        SendPacket(m_reports.GenConfigReport_0x8FB103(*config), kAllPorts);
        return true;
    case 0xBC:
        return AnswerPortConfig(request);
    default:
        // Every other id goes to the option requests, whose result decides whether the request is
        // handled.
        return AnswerOptionRequest(request);
    }
}

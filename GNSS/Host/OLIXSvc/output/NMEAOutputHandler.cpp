/*
 * Turns each selected position fix into NMEA sentences for every port set to take them, and keeps
 * the per-port options saved across runs. OutputEpoch first has PrepareEpoch rebuild the shared
 * epoch context from the receiver state and time base. Then, for each due port, OutputPort walks
 * the sentence mask, builds sentences in pooled packets and hands each to SendToPort. SendToPort
 * sends it, wraps it for ZEMP or releases it. HandleOLIXPacket tracks the whole-second flag and
 * sends almanacs as they arrive, while HandleZEMPPacket changes a port's options and saves them.
 */
#include "Host/OLIXSvc/output/NMEAOutputHandler.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/comms/RequestPort.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/LogFile.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"
#include "Host/OLIXSvc/receiver/PacketRecord.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/wire/ByteWriter.h"

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kMsPerWeek = 604800000;

} // namespace

// With no comm, or a port count of kNoPort, there are no ports, so every per-port loop does
// nothing and GetPortOptions returns null.
CNMEAOutputHandler::CNMEAOutputHandler(CCommInterface* comm, CFileManager* files)
    : m_Comm(comm)
    , m_Files(files)
    , m_PortCount(comm && comm->GetPortCount() != kNoPort ? comm->GetPortCount() : 0)
    , m_Pool(std::make_unique<CNMEAPacketOut[]>(kPoolSize))
    , m_Options(std::make_unique<NMEAPortOptions[]>(m_PortCount))
{
    for (uint32_t port = 0; port < m_PortCount; ++port)
        if (m_Comm->GetPortFlag200(port))
            m_Options[port].m_SentenceMask = NMEAPortOptions::kFlag200Mask;
    // The zone is set before the load, and the load copies each port's current options before
    // reading over them.
    UpdateLocalZone();
    if (m_Files)
        LoadOptions();
}

CNMEAOutputHandler::~CNMEAOutputHandler() = default;

// Only the pointer is kept; PrepareEpoch reads the fix through it at the next epoch.
void CNMEAOutputHandler::SetCurrentFix(CPositionFixPacket* fix)
{
    m_Context.m_Fix = fix;
}

// While the flag is clear, OutputPort drops the port's whole-second sentences until a measurement
// on a whole second sets it again.
void CNMEAOutputHandler::ClearEpochFlag()
{
    m_Context.m_WholeSecond = 0;
}

NMEAPortOptions* CNMEAOutputHandler::GetPortOptions(uint32_t port)
{
    return port < m_PortCount ? &m_Options[port] : nullptr;
}

CNMEAPacketOut* CNMEAOutputHandler::GetFreePacket()
{
    for (uint32_t i = 0; i < kPoolSize; ++i) {
        CNMEAPacketOut& packet = m_Pool[i];
        // The first packet whose reference can be taken is reset and returned. When all are in use
        // it logs and returns null, and callers such as MakeGGA then return null as well.
        if (packet.References().TryTake()) {
            packet.Reset();
            return &packet;
        }
    }
    CReporter::LogError("CNMEAOutputHandler::GetFreePacket(): failed!");
    return nullptr;
}

void CNMEAOutputHandler::GetCurrentTime(NMEATimeRecord& time)
{
    const GPSTimeReading now = CTimeBase::GetInstance()->GetGPSTime();
    const double ms = now.timeOfWeek * 1000.0;
    // A time of week that is not finite or lies outside one week is stored as 0 ms.
    time.m_MsOfWeek = std::isfinite(ms) && ms > 0.0 && ms < kMsPerWeek ? static_cast<uint32_t>(ms) : 0;
    time.m_Week = static_cast<uint16_t>(now.week);
    time.m_Status = 3;
}

void CNMEAOutputHandler::UpdateLocalZone()
{
    int32_t hours = 0;
    int32_t minutes = 0;
    // The host's zone offset is copied to every port, so ZDA shows the same zone on all of them.
    CPellowHostManager::GetInstance()->GetTimeZoneOffset(&hours, &minutes);
    for (uint32_t port = 0; port < m_PortCount; ++port) {
        m_Options[port].m_ZoneHours = static_cast<int8_t>(hours);
        m_Options[port].m_ZoneMinutes = static_cast<int8_t>(minutes);
    }
}

void CNMEAOutputHandler::HandleOLIXPacket(COLIXPacketBase* packet, CReceiverState* state, CZEMPOutputHandler* zemp)
{
    if (!packet)
        return;
    if (packet->GetId() == 4 && packet->GetSubId() == 1) {
        // A measurement time that is a multiple of 1000, such as 345000, sets the flag; 345500
        // clears it.
        if (const auto* measurement = RecordOf<MeasurementRecord>(*packet))
            m_Context.m_WholeSecond = measurement->timeOfWeek % 1000 == 0 ? 1 : 0;
        if (state)
            TakeUTCOffset(*state);
    } else if (packet->GetId() == 5 && packet->GetSubId() == eModuleGps) {
        if (const auto* almanac = RecordOf<AlmanacRecord>(*packet))
            SendAlmanac(state, almanac->satelliteNumber, zemp);
    }
}

bool CNMEAOutputHandler::SendAlmanac(CReceiverState* state, uint32_t satellite, CZEMPOutputHandler* zemp)
{
    // Only GPS satellites 1 to 32 are sent. Each port with the ALM bit gets its own packet, and
    // the result is true when any port was tried.
    if (!state || satellite < 1 || satellite > 32)
        return false;
    const COLIXPacketBase* stored = state->Almanacs().Get(eModuleGps, satellite);
    const AlmanacRecord* almanac = stored ? RecordOf<AlmanacRecord>(*stored) : nullptr;
    if (!almanac)
        return false;
    bool sent = false;
    for (uint32_t port = 0; port < m_PortCount; ++port) {
        if (!(m_Options[port].m_SentenceMask & eNMEAALM))
            continue;
        SendToPort(MakeALM(*almanac), port, zemp);
        sent = true;
    }
    return sent;
}

bool CNMEAOutputHandler::TakesSentences(uint32_t port)
{
    const uint32_t protocol = m_Comm->GetOutputProtocol(port);
    return protocol == eProtocolNMEA ||
           (protocol == eProtocolZEMP && (m_Options[port].m_Options & NMEAPortOptions::kWrapInZEMP));
}

void CNMEAOutputHandler::SendToPort(CNMEAPacketOut* packet, uint32_t port, CZEMPOutputHandler* zemp)
{
    if (!packet)
        return;
    // A port beyond the option table counts as having no protocol, so its packet falls through to
    // the release.
    const uint32_t protocol = port < m_PortCount ? m_Comm->GetOutputProtocol(port) : eProtocolNone;
    if (protocol == eProtocolNMEA) {
        m_Comm->SendPacket(packet, port);
        return;
    }
    // A ZEMP port that asked for the sentences gets them line by line in the ZEMP handler's reports.
    if (protocol == eProtocolZEMP && (m_Options[port].m_Options & NMEAPortOptions::kWrapInZEMP) && zemp) {
        zemp->SendWrappedNMEA(packet, port);
        return;
    }
    // No port took the packet, so releasing the reference taken in GetFreePacket returns it to the
    // pool.
    packet->References().Release();
}

void CNMEAOutputHandler::TakeUTCOffset(const CReceiverState& state)
{
    const COLIXPacketBase* stored = state.Stored(eStoredUtc);
    const UTCRecord* utc = stored ? RecordOf<UTCRecord>(*stored) : nullptr;
    // When UTC parameters are stored, their leap seconds are taken only if byte26 is nonzero;
    // otherwise the previous offset stays.
    if (utc && utc->byte26 != 0)
        m_Context.m_UTCOffset = utc->leapSeconds;
    else if (!utc)
        // Before the module's parameters arrive: the count the time base kept from the last run.
        m_Context.m_UTCOffset = static_cast<int16_t>(CTimeBase::GetInstance()->GetGPSTime().leapSeconds);
}

void CNMEAOutputHandler::PrepareEpoch(CReceiverState& state, bool& gsvDue, uint32_t& fixTimeMs)
{
    NMEAEpochContext& c = m_Context;
    // Fixes come before the first measurement of a running receiver: their sentences are in UTC too.
    TakeUTCOffset(state);
    if (const COLIXPacketBase* stored = state.Stored(eStoredSvSelection))
        if (const auto* selection = RecordOf<SVSelectionRecord>(*stored)) {
            c.m_SVSelection = *selection;
            // The count is held to kMaxSatellites, so later readers of the selection lists stay
            // within them.
            if (c.m_SVSelection.count > SVSelectionRecord::kMaxSatellites)
                c.m_SVSelection.count = SVSelectionRecord::kMaxSatellites;
        }

    GetCurrentTime(c.m_WeekTime);
    // GPS time minus leap seconds, moved into the neighbouring week when it crosses a week edge.
    // For example, 10000 ms with 18 s gives -8000, which becomes 604792000 ms of the week before.
    int64_t utcMs = static_cast<int64_t>(c.m_WeekTime.m_MsOfWeek) - int64_t{c.m_UTCOffset} * 1000;
    c.m_UTCWeekTime = c.m_WeekTime;
    if (utcMs < 0) {
        utcMs += kMsPerWeek;
        --c.m_UTCWeekTime.m_Week;
    } else if (utcMs >= kMsPerWeek) {
        utcMs -= kMsPerWeek;
        ++c.m_UTCWeekTime.m_Week;
    }
    c.m_UTCWeekTime.m_MsOfWeek = static_cast<uint32_t>(utcMs);
    // The zone is refreshed only on an exact whole minute of UTC, so an epoch off the minute mark
    // leaves it as it was.
    if (c.m_UTCWeekTime.m_MsOfWeek % 60000 == 0)
        UpdateLocalZone();

    const PositionFix* fix = c.m_Fix ? &c.m_Fix->Fix() : nullptr;
    // Rounded to the millisecond: a time of week that arithmetic left a hair below a whole second
    // still counts as that second for the output intervals.
    const double tow = fix ? fix->timeOfWeek : 0.0;
    // For example, 345.9999999 s becomes 346000 ms; a missing or out-of-week time gives 0.
    fixTimeMs = std::isfinite(tow) && tow >= 0.0 && tow < 604800.0 ? static_cast<uint32_t>(std::llround(tow * 1000.0))
                                                                   : 0;
    // A fix counts as valid only if it has a source, a valid flag of 1 and a finite time of week;
    // otherwise the UTC seconds stay 0.
    c.m_FixValid = fix && fix->source != eFixSourceNone && fix->valid == 1 && std::isfinite(tow) ? 1 : 0;
    if (c.m_FixValid) {
        c.m_UTCSeconds = tow - c.m_UTCOffset;
        if (c.m_UTCSeconds < 0.0)
            c.m_UTCSeconds += 604800.0;
    } else {
        c.m_UTCSeconds = 0.0;
    }

    gsvDue = false;
    // GSV is due once per new stored measurement time. The flag is shared by every port this
    // epoch, so a port skipped by its interval misses that GSV.
    if (const COLIXPacketBase* stored = state.Stored(eStoredMeasurement))
        if (const auto* measurement = RecordOf<MeasurementRecord>(*stored); measurement &&
                                                                           measurement->timeOfWeek != c.m_LastGSVTime) {
            gsvDue = true;
            c.m_LastGSVTime = measurement->timeOfWeek;
        }
}

uint32_t CNMEAOutputHandler::OutputEpoch(CReceiverState* state, CZEMPOutputHandler* zemp)
{
    if (!state)
        return 0;
    bool gsvDue = false;
    uint32_t fixTimeMs = 0;
    PrepareEpoch(*state, gsvDue, fixTimeMs);
    uint32_t sent = 0;
    for (uint32_t port = 0; port < m_PortCount; ++port) {
        if (!TakesSentences(port))
            continue;
        const uint32_t interval = m_Options[port].m_IntervalMs;
        // Interval 0 sends every epoch. With 5000 ms, a fix at 345000 ms is sent and one at 346000
        // ms is not.
        if (interval == 0 || fixTimeMs % interval == 0)
            sent += OutputPort(port, *state, zemp, gsvDue);
    }
    return sent;
}

uint32_t CNMEAOutputHandler::OutputPort(uint32_t port, CReceiverState& state, CZEMPOutputHandler* zemp, bool gsvDue)
{
    const NMEAPortOptions& options = m_Options[port];
    uint32_t mask = options.m_SentenceMask;
    // Sentences in the whole-second mask go out only at epochs that fell on a whole second.
    if (!m_Context.m_WholeSecond)
        mask &= ~options.m_WholeSecondMask;
    const COLIXPacketBase* storedMeasurement = state.Stored(eStoredMeasurement);
    const COLIXPacketBase* storedConfig = state.Stored(eStoredConfig);
    uint32_t sent = 0;
    // Bits are walked from low to high, so sentences leave in bit order; a bit with no case, such
    // as ALM, builds nothing.
    for (uint32_t bit = 1; bit < (1u << 22); bit <<= 1) {
        if (!(mask & bit))
            continue;
        CNMEAPacketOut* packet = nullptr;
        switch (bit) {
        case eNMEAGGA: packet = MakeGGA(m_Context, options); break;
        case eNMEAGLL: packet = MakeGLL(m_Context, options); break;
        case eNMEAVTG: packet = MakeVTG(m_Context, options); break;
        case eNMEAGSV:
            // Without a due GSV or a stored measurement, no packet is made and nothing counts as
            // sent.
            if (gsvDue && storedMeasurement)
                packet = MakeGSV(m_Context, options, RecordOf<MeasurementRecord>(*storedMeasurement));
            break;
        case eNMEAGSA:
            packet = MakeGSA(m_Context, options, storedConfig ? RecordOf<ConfigRecord>(*storedConfig) : nullptr);
            break;
        case eNMEAZDA: packet = MakeZDA(m_Context, options); break;
        case eNMEARMC: packet = MakeRMC(m_Context, options); break;
        case eNMEAGST: packet = MakeGST(m_Context, options); break;
        default: break; // ALM goes out when an almanac arrives
        }
        if (packet) {
            SendToPort(packet, port, zemp);
            ++sent;
        }
    }
    return sent;
}

uint32_t CNMEAOutputHandler::HandleZEMPPacket(CZEMPPacket* request, CReceiverState*)
{
    if (!request || request->GetCategory() != eCategorySetRequest)
        return 0;
    const uint32_t id = request->GetId();
    // Only these three set requests are handled here; any other returns 0 and stays unhandled.
    if (id != 0x7A07 && id != 0x7AC0 && id != 0x7AC6)
        return 0;
    // PortToChange picks the port from the request, given m_Refusals. Having no port, or one
    // outside the table, returns 0.
    const std::optional<uint32_t> named = m_Comm ? PortToChange(*request, *m_Comm, m_Refusals) : std::nullopt;
    if (!named || *named >= m_PortCount)
        return 0;
    const uint32_t port = *named;
    NMEAPortOptions& options = m_Options[port];
    // The field layouts are tried in order and the first match is applied. A request that matches
    // none is still saved and marked handled.
    if (const auto* f = request->FieldsAs<ZEMPNMEAOptions>()) {
        options.m_Options = f->option;
    } else if (const auto* f = request->FieldsAs<ZEMPNMEAIntervalMask>()) {
        // The interval arrives in seconds and is kept in milliseconds for OutputEpoch's test.
        options.m_IntervalMs = f->intervalSeconds * 1000u;
        options.m_SentenceMask = f->sentenceMask;
    } else if (const auto* f = request->FieldsAs<ZEMPNMEAFormatOptions>()) {
        uint32_t first = 0;
        uint32_t count = 0;
        // The selector names a run of format bytes; an unknown selector returns 0 without saving
        // or marking the request.
        if (!NMEAPortOptions::FormatSelector(f->selector, first, count))
            return 0;
        for (uint32_t i = 0; i < count; ++i)
            options.FormatByte(first + i) = f->values[i];
    }
    SaveOptions();
    request->SetHandled(true);
    return 1;
}

bool CNMEAOutputHandler::SaveOptions()
{
    if (!m_Files)
        return false;
    // Every port's record is written into one buffer in port order, the same order LoadOptions
    // reads them back in.
    auto writer = std::make_unique<CByteWriter>(true, CByteWriter::kNoEscape);
    for (uint32_t port = 0; port < m_PortCount; ++port)
        m_Options[port].Write(*writer);
    return m_Saved.Save(*m_Files, CConfigManager::GetInstance()->m_RxStateDir.Value(), kOptionsFile, writer->Data(),
                        writer->Length());
}

void CNMEAOutputHandler::SaveLostOptions()
{
    if (m_Files)
        m_Saved.SaveLostWrite(*m_Files);
}

void CNMEAOutputHandler::RetryLostOptions()
{
    if (m_Files)
        (void)m_Saved.RetryLostWrite(*m_Files);
}

bool CNMEAOutputHandler::LoadOptions()
{
    const uint32_t expected = NMEAPortOptions::kFileRecordSize * m_PortCount;
    // One spare byte lets a longer file read past the expected size, so it fails the length check.
    std::vector<uint8_t> data(expected + 1);
    uint32_t length = 0;
    if (CLogFile* file = m_Files ? m_Files->CreateFile(eFileBinaryRead) : nullptr) {
        if (file->Open(CConfigManager::GetInstance()->m_RxStateDir.Value(), kOptionsFile))
            length = file->ReadBinary(data.data(), static_cast<uint32_t>(data.size()));
        m_Files->ReleaseFile(file);
    }
    // A file of any other length, such as one written for a different port count, is not read; the
    // current options are kept and written back.
    if (length == expected && expected > 0) {
        auto reader = std::make_unique<CByteReader>(data.data(), length, true);
        auto loaded = std::make_unique<NMEAPortOptions[]>(m_PortCount);
        bool whole = true;
        for (uint32_t port = 0; port < m_PortCount && whole; ++port) {
            loaded[port] = m_Options[port]; // keeps the zone
            whole = loaded[port].Read(*reader);
        }
        // The loaded set replaces the current one only when every record was read and nothing is
        // left over, so a partial read changes no port.
        if (whole && reader->Remaining() == 0) {
            m_Options = std::move(loaded);
            return true;
        }
    }
    // Whenever the load fails, the file is rewritten from the options in memory.
    SaveOptions();
    return false;
}

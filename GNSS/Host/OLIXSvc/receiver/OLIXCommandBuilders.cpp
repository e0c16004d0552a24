// The module command builders of COLIXOutputHandler: each writes one module frame into a pooled
// out-packet and queues it. They run in the caller's thread and never wait for the module.
#include "Host/OLIXSvc/receiver/OLIXOutputHandler.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/FixPackets.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"
#include "Host/OLIXSvc/receiver/MeasurementInterval.h"
#include "Host/OLIXSvc/receiver/OLIXCommandId.h"
#include "Host/OLIXSvc/wire/ModuleFrame.h"

namespace {

// The configuration sub-IDs that have a record layout of their own; SendConfig sends any other
// sub-ID with an empty payload.
constexpr uint8_t kFullConfig = 1;
constexpr uint8_t kMiniConfig = 2;
// The request goes under sub-ID 2, and since the table echoes the command's sub-ID for 208, the
// awaited response is 19/2.
constexpr uint8_t kConfigRequestSubId = 2;

} // namespace

// Takes an out-packet on behalf of `taker`, so corrections draw on their own share of the pool,
// then starts the frame. Null means nothing was taken and nothing needs releasing.
OLIXPacketOut* COLIXOutputHandler::BeginCommand(uint32_t port, uint8_t id, uint8_t subId, OLIXPacketOutPool::Taker taker)
{
    OLIXPacketOut* packet = m_pool.GetFreePacket(taker);
    if (taker == OLIXPacketOutPool::Taker::eCorrection) {
        // Once per run of drops: a client that floods corrections floods no log.
        if (!packet && !m_droppingCorrections)
            CReporter::LogError("Corrections dropped: %d wait for the module already", OLIXPacketOutPool::kCorrectionShare);
        // Tracks the last correction attempt: three drops in a row log once, a success clears the
        // flag, and the next drop logs again.
        m_droppingCorrections = !packet;
    } else if (!packet) {
        CReporter::LogError("Error retrieving free OLIXPacketOut!");
    }
    if (!packet)
        return nullptr;
    packet->SetDestination(port);
    // Writes the id and sub-ID as the frame's first two bytes; SendPacket and the sender read them
    // back with FrameByte(0) and FrameByte(1).
    packet->Writer().BeginOLIXPacket(id, subId);
    return packet;
}

bool COLIXOutputHandler::FinishCommand(OLIXPacketOut& packet, bool payloadWritten)
{
    CByteWriter& frame = packet.Writer();
    // EndOLIXPacket runs first either way, since the || evaluates it before the flag. Releasing
    // the builder's reference returns the object to the pool; on success that reference passes to
    // SendPacket, which releases it itself when the queue is full.
    if (!frame.EndOLIXPacket() || !payloadWritten) {
        CReporter::LogError("Module command %u/%u not sent: its payload cannot be framed", frame.FrameByte(0),
            frame.FrameByte(1));
        packet.References().Release();
        return false;
    }
    return SendPacket(&packet);
}

bool COLIXOutputHandler::FinishWithRecord(OLIXPacketOut& packet, COLIXPacketBase& stored, uint32_t layoutSubId)
{
    // The stored record is encoded straight into the frame; a false from EncodePayloadAs drops the
    // command just like a frame that does not fit.
    return FinishCommand(packet, stored.EncodePayloadAs(packet.Writer(), layoutSubId));
}

void COLIXOutputHandler::SendUTC(uint32_t port, CUTCPacket& stored)
{
    // The frame goes under sub-ID 0 while the payload uses the layout of the stored packet's own
    // sub-ID; the awaited response is 7/0.
    if (OLIXPacketOut* packet = BeginCommand(port, eOLIXSendUTC, 0))
        FinishWithRecord(*packet, stored, stored.GetSubId());
}

void COLIXOutputHandler::SendIono(uint32_t port, CIonoPacket& stored)
{
    if (OLIXPacketOut* packet = BeginCommand(port, eOLIXSendIono, 0))
        FinishWithRecord(*packet, stored, stored.GetSubId());
}

bool COLIXOutputHandler::SendAlmanac(uint32_t port, CAlmanacPacket& stored)
{
    // The record's own system index decides the block, whatever sub-ID the stored packet came with.
    const auto subId = static_cast<uint8_t>(ModuleSystemCode(stored.GetRecord().systemIndex));
    // Frame and layout both use the system code, and the table echoes the sub-ID for 103, so the
    // almanac answer is awaited under that same code.
    OLIXPacketOut* packet = BeginCommand(port, eOLIXSendAlmanac, subId);
    // False when no packet was free or the frame was not queued.
    return packet && FinishWithRecord(*packet, stored, subId);
}

void COLIXOutputHandler::SendAlmanacHealth(uint32_t port, CAlmanacHealthPacket& stored)
{
    if (OLIXPacketOut* packet = BeginCommand(port, eOLIXSendAlmanacHealth, 0))
        FinishWithRecord(*packet, stored, stored.GetSubId());
}

void COLIXOutputHandler::SendConfig(uint32_t port, CConfigPacket& stored, uint32_t reason, uint8_t subId)
{
    OLIXPacketOut* packet = BeginCommand(port, eOLIXSendConfig, subId);
    if (!packet)
        return;
    // The reason is written only after a packet was obtained, so an exhausted pool leaves the
    // stored record as it was; the encoded payload then carries the reason.
    stored.GetRecord().reason = reason;
    CReporter::LogInfo("SendConfig reason: 0x%X", reason);
    // Because 107 echoes its sub-ID, the wait is for 19/1, 19/2, or 19 under whatever other sub-ID
    // was given.
    if (subId == kFullConfig || subId == kMiniConfig)
        FinishWithRecord(*packet, stored, subId);
    else
        FinishCommand(*packet, true); // no layout of its own: an empty payload
}

void COLIXOutputHandler::SendDGPSConfig(uint32_t port, CDGPSConfigPacket& stored, uint32_t reason)
{
    // With frame sub-ID 0, the echoed DGPS response is awaited as 22/0.
    if (OLIXPacketOut* packet = BeginCommand(port, eOLIXSendDGPSConfig, 0)) {
        stored.GetRecord().reason = reason;
        CReporter::LogInfo("SendDGPSConfig reason: 0x%X", reason);
        FinishWithRecord(*packet, stored, stored.GetSubId());
    }
}

void COLIXOutputHandler::SendFeatureConfig(uint32_t port, CFeatureConfigPacket& stored, uint32_t reason)
{
    if (OLIXPacketOut* packet = BeginCommand(port, eOLIXSendFeatureConfig, 0)) {
        stored.GetRecord().reason = reason;
        FinishWithRecord(*packet, stored, stored.GetSubId());
    }
}

void COLIXOutputHandler::SendAntennaConfig(uint32_t port, CAntennaConfigPacket& stored, uint32_t reason)
{
    if (OLIXPacketOut* packet = BeginCommand(port, eOLIXSendAntennaConfig, 0)) {
        stored.GetRecord().reason = reason;
        FinishWithRecord(*packet, stored, stored.GetSubId());
    }
}

void COLIXOutputHandler::SendSVMask(uint32_t port, CSVMaskPacket& stored)
{
    if (OLIXPacketOut* packet = BeginCommand(port, eOLIXSendSVMask, 0))
        FinishWithRecord(*packet, stored, stored.GetSubId());
}

void COLIXOutputHandler::SendAltitudeAiding(uint32_t port, float altitude, float weight, uint8_t use)
{
    OLIXPacketOut* packet = BeginCommand(port, eOLIXAltitudeAiding, 0);
    if (!packet)
        return;
    CByteWriter& payload = packet->Writer();
    payload.PutFloat(altitude);
    payload.PutFloat(weight);
    payload.PutU8(use);
    FinishCommand(*packet, true);
}

void COLIXOutputHandler::SendStartupMode(uint32_t port, uint32_t downloading)
{
    if (OLIXPacketOut* packet = BeginCommand(port, eOLIXStartupMode, 0)) {
        // Any non-zero value goes out as 1.
        packet->Writer().PutU8(downloading ? 1 : 0);
        FinishCommand(*packet, true);
    }
}

void COLIXOutputHandler::SendForceTrackCommand(uint32_t port, uint8_t channel, uint8_t satellite, uint8_t system,
    uint8_t fdmaSlot)
{
    OLIXPacketOut* packet = BeginCommand(port, eOLIXForceTrack, 0);
    if (!packet)
        return;
    CByteWriter& payload = packet->Writer();
    payload.PutU8(channel);
    payload.PutU8(satellite);
    payload.PutU8(system);
    payload.PutU8(fdmaSlot);
    // The log line below is written whether or not the command was queued.
    FinishCommand(*packet, true);
    CReporter::LogInfo("SendForceTrackCommand ch=%u sv=%u fdma=%u system=%u", channel, satellite, fdmaSlot, system);
}

void COLIXOutputHandler::SendDiagConfig(uint32_t port, uint8_t enable, uint8_t level, uint32_t mask)
{
    OLIXPacketOut* packet = BeginCommand(port, eOLIXDiagConfig, 0);
    if (!packet)
        return;
    CByteWriter& payload = packet->Writer();
    payload.PutU8(enable);
    payload.PutU8(level);
    payload.PutU32(mask);
    FinishCommand(*packet, true);
}

void COLIXOutputHandler::SendAidingData(uint32_t port, uint16_t gpsWeek, uint32_t timeOfWeekMs, int16_t utcOffset,
    const CFixPacket* lastFix)
{
    OLIXPacketOut* packet = BeginCommand(port, eOLIXAidingData, 0);
    if (!packet)
        return;
    CByteWriter& payload = packet->Writer();
    payload.PutU16(gpsWeek);
    payload.PutU32(timeOfWeekMs);
    payload.PutValue16(utcOffset);
    // The interval is read when the command is built, not when it is sent.
    payload.PutU16(ConfiguredMeasurementIntervalMs());
    // A presence flag: with no fix the payload stops after this byte, otherwise three doubles and
    // a float follow.
    payload.PutU8(lastFix ? 1 : 0);
    if (lastFix) {
        const FixRecord& fix = lastFix->GetRecord();
        payload.PutDouble(fix.latitude);
        payload.PutDouble(fix.longitude);
        payload.PutDouble(fix.ellipsoidHeight);
        payload.PutFloat(fix.clockDrift);
    }
    FinishCommand(*packet, true);
}

bool COLIXOutputHandler::RequestSatellite(uint32_t port, uint8_t id, uint8_t satellite, uint8_t systemIndex)
{
    // The frame's sub-ID is the module system code while the payload's second byte keeps the raw
    // index; 204 and 206 echo the sub-ID, so the awaited response carries the code.
    OLIXPacketOut* packet = BeginCommand(port, id, static_cast<uint8_t>(ModuleSystemCode(systemIndex)));
    if (!packet)
        return false;
    packet->Writer().PutU8(satellite);
    packet->Writer().PutU8(systemIndex); // the index as given, not the module system code
    return FinishCommand(*packet, true);
}

bool COLIXOutputHandler::RequestAlmanac(uint32_t port, uint8_t satellite, uint8_t systemIndex)
{
    return RequestSatellite(port, eOLIXRequestAlmanac, satellite, systemIndex);
}

bool COLIXOutputHandler::RequestNav(uint32_t port, uint8_t satellite, uint8_t systemIndex)
{
    return RequestSatellite(port, eOLIXRequestNav, satellite, systemIndex);
}

void COLIXOutputHandler::RequestWithReason(uint32_t port, uint8_t id, uint8_t subId, uint32_t reason)
{
    // Pending is checked by response id alone, so a queued SendConfig (awaiting 19) also
    // suppresses RequestConfig, which awaits 19/2.
    if (IsResponsePending(LookupExpectedResponse(id, subId).id))
        return;
    if (OLIXPacketOut* packet = BeginCommand(port, id, subId)) {
        packet->Writer().PutU32(reason);
        FinishCommand(*packet, true);
    }
}

void COLIXOutputHandler::RequestConfig(uint32_t port, uint32_t reason)
{
    RequestWithReason(port, eOLIXRequestConfig, kConfigRequestSubId, reason);
}

void COLIXOutputHandler::RequestDGPSConfig(uint32_t port, uint32_t reason)
{
    RequestWithReason(port, eOLIXRequestDGPSConfig, 0, reason);
}

void COLIXOutputHandler::SendPayloadless(uint32_t port, uint8_t id)
{
    // Sub-ID 0 and an empty payload; true is passed because there is nothing to write.
    if (OLIXPacketOut* packet = BeginCommand(port, id, 0))
        FinishCommand(*packet, true);
}

void COLIXOutputHandler::SendResetCommand(uint32_t port)
{
    // No pending check here: 210 has no table entry, so it awaits no response.
    SendPayloadless(port, eOLIXReset);
}

void COLIXOutputHandler::SendCommand211(uint32_t port)
{
    // 211 has no table entry either, so it is queued and sent once with no wait.
    SendPayloadless(port, eOLIXCommand211);
}

void COLIXOutputHandler::SendRequest(uint32_t port, uint8_t id)
{
    // Looked up under sub-ID 0, e.g. 202 awaits 7; while a UTC response is pending, the request is
    // not sent again.
    if (!IsResponsePending(LookupExpectedResponse(id, 0).id))
        SendPayloadless(port, id);
}

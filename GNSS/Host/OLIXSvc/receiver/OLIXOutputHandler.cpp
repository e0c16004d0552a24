#include "Host/OLIXSvc/receiver/OLIXOutputHandler.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"
#include "Host/OLIXSvc/receiver/OLIXCommandId.h"
#include "Host/OLIXSvc/wire/ModuleFrame.h"
#include "Platform/Clock.h"
#include "Platform/Intervals.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kStepMs = 200;
constexpr uint8_t kErrorPacketId = 27;
constexpr char kRetryFailedText[] = "COLIXPacketOutput:: Send packet retry failed!";

// The 12-bit checksum of a finished frame, from its two halves before the closing 0x80 0x01.
uint32_t FrameChecksum(OLIXPacketOut& packet)
{
    const uint8_t* frame = packet.GetData();
    const uint32_t length = packet.GetLength();
    return length < 4 ? 0 : moduleframe::FromHalves(frame[length - 4], frame[length - 3]);
}

bool IsCorrection(OLIXPacketOut* packet)
{
    return packet->Writer().FrameByte(0) == eOLIXCorrectionData;
}

} // namespace

COLIXOutputHandler::COLIXOutputHandler(CCommInterface& comm)
    : m_comm(comm), m_modulePort(comm.GetModulePortIndex())
{
    std::strncpy(m_Name, "OLIXOutputHandler", sizeof m_Name - 1);
    m_Priority = 5;
    m_StackSize = 0x10000;
    m_bWaitForGo = 1;
    m_comm.GetPacketManager().SetCorrectionsRoom(this);
    (void)Start();
}

COLIXOutputHandler::~COLIXOutputHandler()
{
    m_comm.GetPacketManager().WithdrawCorrectionsRoom(this);
    if (m_hThread) { // not yet stopped by its owner
        RequestStop();
        (void)Stop(false);
    }
}

bool COLIXOutputHandler::SendPacket(OLIXPacketOut* packet)
{
    const CByteWriter& frame = packet->Writer();
    const uint8_t id = frame.FrameByte(0);
    const uint8_t subId = frame.FrameByte(1);
    const OLIXExpectedResponse expected = LookupExpectedResponse(id, subId);
    const auto queue = [&] { return m_outQueue.Add(packet); };
    const uint32_t count = expected.id ? m_responses.CountQueued(expected.id, queue) : queue();
    if (count == 0) {
        CReporter::LogError("COLIXOutputHandler::SendPacket() - Queue Full!");
        packet->References().Release();
        return false;
    }
    // Once queued the packet is the sender's, which may send and free it: only what was read before
    // is looked at.
    if (id == eOLIXCorrectionData)
        m_responses.Wake(); // the sender may be waiting for an answer: it sends this meanwhile
    if (expected.id) {
        const uint32_t port = packet->GetDestination();
        CReporter::LogInfo("Expecting [%u] response of %u/%u/%u to request %u/%u/%u ", count, port, expected.id,
            expected.subId, port, id, subId);
    }
    return true;
}

bool COLIXOutputHandler::IsResponsePending(uint32_t packetId)
{
    return m_responses.IsPending(packetId);
}

bool COLIXOutputHandler::IsResponseUnanswered(uint32_t packetId)
{
    return m_responses.IsUnanswered(packetId);
}

bool COLIXOutputHandler::CheckResponse(CPacket& packet)
{
    return m_responses.Check(packet);
}

uint32_t COLIXOutputHandler::RequestStop()
{
    m_bStop = 1;
    m_responses.Reset();
    // An empty packet (or none when the pool is exhausted) wakes a thread waiting for the queue.
    OLIXPacketOut* wake = m_pool.GetFreePacket();
    if (!m_outQueue.Add(wake) && wake)
        wake->References().Release();
    return 1;
}

void COLIXOutputHandler::Run()
{
    while (!m_bStop) {
        OLIXPacketOut* packet = nullptr;
        if (!m_outQueue.Remove(packet, plat::INFINITE)) {
            CReporter::LogError("Retrieved NULL OLIX packet from out queue!");
            continue;
        }
        if (!packet)
            continue;
        // After a stop nothing more is sent: the packet a stop queues only wakes this thread.
        const Ending ending = m_bStop ? Ending::eWithdrawn : SendUntilAnswered(*packet);
        packet->References().Release();
        if (ending == Ending::eFailed)
            ReportFailure();
    }
}

COLIXOutputHandler::Ending COLIXOutputHandler::SendUntilAnswered(OLIXPacketOut& packet)
{
    const bool expects = ArmExpectedResponse(packet);
    const uint32_t stepMs = plat::IntervalMs("ModuleResponseStep", kStepMs);
    for (uint32_t sends = 0; sends < kSends; ++sends) {
        // Each wait is one step longer than the last and runs from the moment of the send.
        const uint64_t deadline = plat::SteadyNanoseconds() + uint64_t{(sends + 1) * stepMs} * 1'000'000;
        Send(packet, sends);
        if (!expects)
            return Ending::eAnswered;
        switch (AwaitResponse(deadline)) {
        case eOutcomeAnswered:
            return Ending::eAnswered;
        case eOutcomeWithdrawn:
            return Ending::eWithdrawn;
        case eOutcomeRejected:
            break; // sent again at once
        case eOutcomeNone: {
            const OLIXExpectedResponse expected = m_responses.Expected();
            CReporter::LogInfo("Timeout waiting for packet ID %u/%u!", expected.id, expected.subId);
            break;
        }
        }
    }
    return Ending::eFailed;
}

bool COLIXOutputHandler::ArmExpectedResponse(OLIXPacketOut& packet)
{
    const uint8_t id = packet.Writer().FrameByte(0);
    const uint8_t subId = packet.Writer().FrameByte(1);
    const OLIXExpectedResponse expected = LookupExpectedResponse(id, subId);
    m_responses.Arm(expected, id, subId, packet.GetDestination());
    return expected.id != 0;
}

void COLIXOutputHandler::Send(OLIXPacketOut& packet, uint32_t sendsBefore)
{
    const uint32_t destination = packet.GetDestination();
    packet.References().AddRef(); // the send's own, which the communication manager gives up
    m_comm.SendPacket(&packet, destination == OLIXPacketOut::kModulePort ? m_modulePort : destination);
    const CByteWriter& frame = packet.Writer();
    const uint32_t id = frame.FrameByte(0);
    const uint32_t subId = frame.FrameByte(1);
    if (sendsBefore == 0)
        CReporter::LogInfo("SendOLIX: %u/%u/%u, len: %u 0x%x", destination, id, subId, packet.GetLength(),
            FrameChecksum(packet));
    else
        CReporter::LogInfo("SendOLIX Retry #%u: %u/%u/%u, len: %u 0x%x", sendsBefore, destination, id, subId,
            packet.GetLength(), FrameChecksum(packet));
}

OLIXCommandOutcome COLIXOutputHandler::AwaitResponse(uint64_t deadline)
{
    for (;;) {
        if (m_bStop)
            return eOutcomeWithdrawn;
        SendWaitingCorrections();
        if (const OLIXCommandOutcome outcome = m_responses.TakeOutcome(); outcome != eOutcomeNone)
            return outcome;
        const uint64_t now = plat::SteadyNanoseconds();
        if (now >= deadline)
            return eOutcomeNone;
        const uint32_t leftMs = static_cast<uint32_t>((deadline - now + 999'999) / 1'000'000);
        m_responses.WaitForWake(std::min(leftMs, plat::IntervalMs("ModuleResponseSlice", plat::INFINITE)));
    }
}

void COLIXOutputHandler::SendWaitingCorrections()
{
    OLIXPacketOut* packet = nullptr;
    while (m_outQueue.RemoveIf(packet, [](OLIXPacketOut* queued) { return queued && IsCorrection(queued); })) {
        Send(*packet, 0);
        packet->References().Release();
    }
}

void COLIXOutputHandler::ReportFailure()
{
    // The pool's objects of the error id are error packets; none free is logged by the pool.
    auto* error = static_cast<CErrorPacket*>(m_comm.GetPacketManager().OLIXPool().GetFreePacket(kErrorPacketId, 0));
    if (error) {
        ErrorRecord& record = error->GetRecord();
        record = ErrorRecord{};
        record.kind = ErrorRecord::kKindFatal;
        record.dataLength = static_cast<uint16_t>(std::strlen(kRetryFailedText));
        std::memcpy(record.data, kRetryFailedText, record.dataLength + 1);
        record.textFlag = 1;
        error->SetSourcePort(m_modulePort);
    }
    m_responses.Reset();
    // It goes the way of a packet from the module; the receiver control resets the receiver on it.
    if (error && !m_comm.AddPacket(error))
        error->Release();
}

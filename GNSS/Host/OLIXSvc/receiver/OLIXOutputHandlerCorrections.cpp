// The corrections path of COLIXOutputHandler: client correction bytes cut into module commands, and
// the room their share of the out-packets leaves, which the corrections ports' readers wait for.
#include "Host/OLIXSvc/receiver/OLIXOutputHandler.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/receiver/OLIXCommandId.h"
#include "Host/OLIXSvc/wire/ModuleFrame.h"
#include "Platform/Clock.h"
#include "Platform/Intervals.h"

namespace {

// The count field may be doubled too.
constexpr uint32_t kCountFieldAtMost = 4;
// The correction bytes one command carries when each is a doubled 0x80, and so the commands that a
// block of the largest size a port frames takes at most.
constexpr uint32_t kLeastBytesPerCommand = (moduleframe::kMaxPayloadAsSent - kCountFieldAtMost) / 2;
constexpr uint32_t kCommandsPerBlock = (OLIXRawPacket::kDataCapacity + kLeastBytesPerCommand - 1) / kLeastBytesPerCommand;
static_assert(kCommandsPerBlock <= OLIXPacketOutPool::kCorrectionShare, "a block must fit the corrections' share");

// How long corrections ports hold their bytes for a sender that frees no out-packet: past it they are
// framed and dropped (logged) rather than kept from the port's later bytes any longer.
constexpr uint32_t kRoomBoundMs = 5000;

// How many of `bytes` one correction command carries: as many as keep its payload, as sent, within
// what a module frame reader accepts.
uint32_t CorrectionChunk(const uint8_t* bytes, uint32_t count)
{
    uint32_t asSent = kCountFieldAtMost;
    uint32_t taken = 0;
    while (taken < count) {
        const uint32_t width = bytes[taken] == moduleframe::kDle ? 2 : 1;
        if (asSent + width > moduleframe::kMaxPayloadAsSent)
            break;
        asSent += width;
        ++taken;
    }
    return taken;
}

// Correction blocks framed by the ports and not yet forwarded: each holds an object of the pool
// until the forwarder has built its commands.
uint32_t BlocksOnTheirWay(CPacketManager& packets)
{
    CPacketManager::CorrectionsPool& pool = packets.GetCorrectionsPool();
    uint32_t blocks = 0;
    for (uint32_t i = 0; i < CPacketManager::CorrectionsPool::kCount; ++i)
        blocks += pool.At(i).IsFree() ? 0 : 1;
    return blocks;
}

} // namespace

void COLIXOutputHandler::SendCorrectionData(const uint8_t* bytes, uint32_t count)
{
    do {
        const uint32_t chunk = CorrectionChunk(bytes, count);
        OLIXPacketOut* packet =
            BeginCommand(OLIXPacketOut::kModulePort, eOLIXCorrectionData, 0, OLIXPacketOutPool::Taker::eCorrection);
        if (!packet)
            return;
        packet->Writer().PutU16(static_cast<uint16_t>(chunk));
        packet->Writer().PutBytes(bytes, chunk);
        FinishCommand(*packet, true);
        bytes += chunk;
        count -= chunk;
    } while (count > 0);
}

bool COLIXOutputHandler::TakesCorrections()
{
    const uint32_t needed = kCommandsPerBlock * (BlocksOnTheirWay(m_comm.GetPacketManager()) + 1);
    if (m_pool.FreeFor(OLIXPacketOutPool::Taker::eCorrection) >= needed) {
        m_noCorrectionsRoomSince = 0;
        return true;
    }
    const uint64_t now = plat::SteadyNanoseconds();
    uint64_t since = 0;
    if (m_noCorrectionsRoomSince.compare_exchange_strong(since, now))
        return false; // the first look without room starts the bound
    return now - since >= uint64_t{plat::IntervalMs("CorrectionsRoomBound", kRoomBoundMs)} * 1'000'000;
}

/*
 * Hands out module-command packets from a fixed array, where taking a packet means atomically
 * taking its first reference. Corrections are confined to the tail of the array, so command
 * builders always keep the rest. FreeFor counts exactly the range that GetFreePacket scans.
 */
#include "Host/OLIXSvc/receiver/OLIXPacketOutPool.h"

#include "Host/OLIXSvc/wire/ModuleFrame.h"

#include <span>

namespace {

// With kCount 32 and kCorrectionShare 8, corrections start at index 24 and see 8 packets, while
// commands start at 0 and may also take those same 8.
size_t FirstFor(OLIXPacketOutPool::Taker taker)
{
    return taker == OLIXPacketOutPool::Taker::eCorrection ? OLIXPacketOutPool::kCount - OLIXPacketOutPool::kCorrectionShare : 0;
}

} // namespace

OLIXPacketOut* OLIXPacketOutPool::GetFreePacket(Taker taker)
{
    for (OLIXPacketOut& packet : std::span(m_packets).subspan(FirstFor(taker))) {
        if (!packet.References().TryTake())
            continue;
        packet.SetKind(eKindOLIX);
        packet.Writer().Clear();
        return &packet;
    }
    return nullptr;
}

uint32_t OLIXPacketOutPool::FreeFor(Taker taker)
{
    uint32_t free = 0;
    for (OLIXPacketOut& packet : std::span(m_packets).subspan(FirstFor(taker)))
        free += packet.References().IsFree() ? 1 : 0;
    return free;
}

void OLIXPacketOutPool::Reset()
{
    for (OLIXPacketOut& packet : m_packets) {
        packet.References().Reset();
        packet.SetKind(eKindOLIX);
        packet.SetDestination(OLIXPacketOut::kModulePort);
        packet.Writer().Clear();
        packet.Writer().SetEscapeByte(moduleframe::kDle);
    }
}

#include "Host/OLIXSvc/receiver/OLIXPacketOutPool.h"

#include "Host/OLIXSvc/wire/ModuleFrame.h"

#include <span>

OLIXPacketOut* OLIXPacketOutPool::GetFreePacket(Taker taker)
{
    const size_t first = taker == Taker::eCorrection ? kCount - kCorrectionShare : 0;
    for (OLIXPacketOut& packet : std::span(m_packets).subspan(first)) {
        if (!packet.References().TryTake())
            continue;
        packet.SetKind(eKindOLIX);
        packet.Writer().Clear();
        return &packet;
    }
    return nullptr;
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

#include "Host/OLIXSvc/control/DeferredRequests.h"

#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/core/Reporter.h"

bool CDeferredRequests::Add(CZEMPPacket& request)
{
    const uint32_t slot = CReceiveQueue::Slot(request.GetSourcePort());
    // Every slot has its budget, so the ring never fills before a port's budget does.
    if (m_waiting[slot] == kPortBudget) {
        m_bursts[slot].Add();
        return false;
    }
    request.AddRef();
    m_ring[(m_head + m_count++) % kCapacity] = {&request, slot};
    ++m_waiting[slot];
    return true;
}

CZEMPPacket* CDeferredRequests::Next()
{
    if (m_count == 0)
        return nullptr;
    const Entry entry = m_ring[m_head];
    m_head = (m_head + 1) % kCapacity;
    --m_count;
    --m_waiting[entry.slot];
    return entry.request;
}

void CDeferredRequests::DropAll()
{
    while (CZEMPPacket* request = Next())
        request->Release();
}

void CDeferredRequests::ReportEndedBursts()
{
    for (uint32_t slot = 0; slot < kPortCount; ++slot)
        if (const uint32_t dropped = m_bursts[slot].TakeEnded())
            CReporter::LogError("CReceiverStateManager: port %u had more than %u requests waiting for the start-up, "
                                "%u dropped",
                slot, kPortBudget, dropped);
}

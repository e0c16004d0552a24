/*
 * Keeps waiting requests in a fixed ring: Add writes at (m_head + m_count) modulo kCapacity once
 * the port budget allows, and Next reads at m_head and gives that port's budget back. A port's
 * share therefore frees up as its requests are replayed or dropped.
 */
#include "Host/OLIXSvc/control/DeferredRequests.h"

#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/core/Reporter.h"

bool CDeferredRequests::Add(CZEMPPacket& request)
{
    const uint32_t port = request.GetSourcePort();
    // A full queue charges the port a drop without taking from its budget.
    if (m_count == kCapacity) {
        m_budgets.Drop(port);
        return false;
    }
    if (!m_budgets.Take(port))
        return false;
    request.AddRef();
    m_ring[(m_head + m_count++) % kCapacity] = &request;
    return true;
}

CZEMPPacket* CDeferredRequests::Next()
{
    if (m_count == 0)
        return nullptr;
    CZEMPPacket* request = m_ring[m_head];
    m_head = (m_head + 1) % kCapacity;
    --m_count;
    m_budgets.Give(request->GetSourcePort());
    return request;
}

void CDeferredRequests::DropAll()
{
    while (CZEMPPacket* request = Next())
        request->Release();
}

void CDeferredRequests::ReportEndedBursts()
{
    CPortBudgets::EndedBursts ended;
    const uint32_t count = m_budgets.TakeEnded(ended);
    for (uint32_t i = 0; i < count; ++i)
        CReporter::LogError("CReceiverStateManager: port %u had %u requests dropped during the start-up (%u may wait "
                            "a port, %u in all)",
            ended[i].port, ended[i].dropped, kPortShare, kCapacity);
}

/*
 * Admit checks a port's room and counts a refusal as a drop in that port's burst. Take also counts
 * an admitted request as waiting, and TakeEnded collects the bursts that have ended.
 */
#include "Host/OLIXSvc/comms/PortBudgets.h"

bool CPortBudgets::Admit(uint32_t port)
{
    if (HasRoom(port))
        return true;
    Drop(port);
    return false;
}

bool CPortBudgets::Take(uint32_t port)
{
    if (!Admit(port))
        return false;
    ++m_waiting[Slot(port)];
    return true;
}

uint32_t CPortBudgets::TakeEnded(EndedBursts& ended)
{
    uint32_t count = 0;
    for (uint32_t port = 0; port < kPortCount; ++port)
        if (const uint32_t dropped = m_bursts[port].TakeEnded())
            ended[count++] = {port, dropped};
    return count;
}

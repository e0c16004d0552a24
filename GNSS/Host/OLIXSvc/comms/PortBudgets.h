#pragma once
// Client requests waiting per port against a budget, and the bursts of those dropped over it: a
// burst ends when the port has dropped nothing for the interval "RequestBurstQuiet". Ports past the
// table share the last budget. Not locked: its owner guards it.
#include "Host/OLIXSvc/comms/PortEntry.h"
#include "Host/OLIXSvc/core/RefusalBurst.h"

#include <array>
#include <cstdint>

class CPortBudgets {
public:
    explicit CPortBudgets(uint32_t budget) : m_budget(budget) {}

    struct EndedBurst {
        uint32_t port = 0;
        uint32_t dropped = 0;
    };
    using EndedBursts = std::array<EndedBurst, kPortCount>;

    static uint32_t Slot(uint32_t port) { return port < kPortCount ? port : kPortCount - 1; }

    bool HasRoom(uint32_t port) const { return Waiting(port) < m_budget; }
    // Whether `port` has room for one more request; a refusal is counted as a drop of the port.
    bool Admit(uint32_t port);
    // Admit, and counts the request as waiting when it is.
    bool Take(uint32_t port);
    // One request of `port` no longer waits.
    void Give(uint32_t port) { --m_waiting[Slot(port)]; }
    void Drop(uint32_t port) { m_bursts[Slot(port)].Add(); }

    uint32_t Waiting(uint32_t port) const { return m_waiting[Slot(port)]; }
    uint32_t DroppedInBurst(uint32_t port) const { return m_bursts[Slot(port)].Count(); }
    // Fills `ended` with the bursts that have ended, which are then forgotten; returns how many.
    uint32_t TakeEnded(EndedBursts& ended);

private:
    uint32_t m_budget;
    std::array<uint32_t, kPortCount> m_waiting{};
    std::array<CRefusalBurst, kPortCount> m_bursts{};
};

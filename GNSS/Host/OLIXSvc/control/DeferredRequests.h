#pragma once
// Client requests that came while the module start-up runs, answered in the order they came once the
// receiver runs. Each holds a packet of the shared request pool, so each port has at most the receive
// queue's budget of them waiting: a port over it has its further requests dropped, the drops of a
// burst logged once with their count when the port has been quiet for "RequestBurstQuiet". A client
// that floods during the start-up so holds no more than its share of the pool, and the other ports'
// requests still find packets. Used by the receiver state manager's thread alone.
#include "Host/OLIXSvc/comms/PortBudgets.h"
#include "Host/OLIXSvc/comms/PortEntry.h"

#include <array>
#include <cstdint>

class CZEMPPacket;

class CDeferredRequests {
public:
    static constexpr uint32_t kPortBudget = CPortBudgets::kBudget;
    static constexpr uint32_t kCapacity = kPortCount * kPortBudget;

    CDeferredRequests() = default;
    CDeferredRequests(const CDeferredRequests&) = delete;
    CDeferredRequests& operator=(const CDeferredRequests&) = delete;
    ~CDeferredRequests() { DropAll(); }

    // Keeps a reference to `request`; false when its port has its budget waiting (counted as a drop).
    bool Add(CZEMPPacket& request);
    // The oldest request, whose reference passes to the caller; null when none waits.
    CZEMPPacket* Next();
    // Lets every waiting request go.
    void DropAll();
    // Logs the bursts of drops that have ended.
    void ReportEndedBursts();

private:
    // Every port within its budget fits the ring, so only the budget refuses.
    std::array<CZEMPPacket*, kCapacity> m_ring{};
    uint32_t m_head = 0;
    uint32_t m_count = 0;
    CPortBudgets m_budgets;
};

#pragma once
// Client requests that came while the module start-up runs, answered in the order they came once the
// receiver runs. Each holds a packet of the shared request pool, so the queue keeps at most kCapacity
// of them and one port at most half: a client that floods during the start-up holds no more than its
// share of the pool, and the other ports' requests still find packets and places, while a client
// that polls through a long start-up keeps its requests. Requests past either limit are dropped, the
// drops of a burst logged once with their count when the port has been quiet for
// "RequestBurstQuiet". Used by the receiver state manager's thread alone.
#include "Host/OLIXSvc/comms/PortBudgets.h"
#include "Host/OLIXSvc/comms/PortEntry.h"

#include <array>
#include <cstdint>

class CZEMPPacket;

class CDeferredRequests {
public:
    static constexpr uint32_t kCapacity = 64;
    static constexpr uint32_t kPortShare = kCapacity / 2;

    CDeferredRequests() = default;
    CDeferredRequests(const CDeferredRequests&) = delete;
    CDeferredRequests& operator=(const CDeferredRequests&) = delete;
    ~CDeferredRequests() { DropAll(); }

    // Keeps a reference to `request`; false when its port has its share waiting or the queue is full
    // (counted as a drop of the port).
    bool Add(CZEMPPacket& request);
    // The oldest request, whose reference passes to the caller; null when none waits.
    CZEMPPacket* Next();
    // Lets every waiting request go.
    void DropAll();
    // Logs the bursts of drops that have ended.
    void ReportEndedBursts();

private:
    std::array<CZEMPPacket*, kCapacity> m_ring{};
    uint32_t m_head = 0;
    uint32_t m_count = 0;
    CPortBudgets m_budgets{kPortShare};
};

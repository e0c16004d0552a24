#pragma once
// The receive queue between the port threads and its one consumer, in two lanes. The module's lane
// holds the module's frames and the packets the service posts itself (selected fixes, errors, wake-ups,
// forwarded corrections); the client lane holds what clients send, at most kPortBudget waiting per
// port. The consumer always empties the module's lane first. So no client, however fast it writes,
// takes a place of the module's or of another client's, nor holds a module packet back behind its own.
//
// A port's reader waits for room (WaitForRoom) before it frames more of its bytes, so the port's
// further bytes wait where they are; a request added over the budget all the same is dropped. The
// drops of one burst are logged once, with their count, when the port has dropped nothing for the
// interval "RequestBurstQuiet".
#include "Host/OLIXSvc/comms/PortBudgets.h"
#include "Host/OLIXSvc/comms/PortEntry.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CPacket;

class CReceiveQueue {
public:
    static constexpr uint32_t kModuleCapacity = 64;
    static constexpr uint32_t kPortBudget = 8;
    static constexpr uint32_t kClientCapacity = kPortCount * kPortBudget;

    // False when the module's lane is full: the packet stays with the caller.
    bool AddModule(CPacket* packet);
    // Whether a request of `port` would be taken now; a refusal is counted as a drop of the port.
    bool AdmitClient(uint32_t port);
    // Waits up to `waitMs` until `port` has fewer than its budget waiting; returns whether it has.
    bool WaitForRoom(uint32_t port, uint32_t waitMs);
    // False when `port` has its budget waiting (counted as a drop): the packet stays with the caller.
    bool AddClient(CPacket* packet, uint32_t port);
    // The oldest packet of the module's lane, else of the client lane, waiting up to `waitMs` while
    // both are empty. Logs the bursts that have ended.
    bool Remove(CPacket*& packet, uint32_t waitMs);
    // How many requests of `port` wait, and how many the port's burst has dropped so far.
    uint32_t Waiting(uint32_t port);
    uint32_t DroppedInBurst(uint32_t port);

private:
    template <class Entry, uint32_t N>
    struct Ring {
        std::array<Entry, N> slots{};
        uint32_t head = 0;
        uint32_t count = 0;
        bool Push(const Entry& entry)
        {
            if (count == N)
                return false;
            slots[(head + count++) % N] = entry;
            return true;
        }
        Entry Pop()
        {
            const Entry entry = slots[head];
            head = (head + 1) % N;
            --count;
            return entry;
        }
    };
    struct ClientEntry {
        CPacket* packet = nullptr;
        uint32_t port = 0;
    };
    // Logs and forgets every burst that has been quiet long enough; takes the lock itself.
    void ReportEndedBursts();

    std::mutex m_lock;
    std::condition_variable m_ready;
    std::condition_variable m_room; // a client request was taken
    Ring<CPacket*, kModuleCapacity> m_module;
    Ring<ClientEntry, kClientCapacity> m_clients;
    CPortBudgets m_budgets{kPortBudget};
};

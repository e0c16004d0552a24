#pragma once
// The receive side of the port layer: every pool of received-packet objects and the receive queue.
// Port threads hand it each framed unit with their input protocol and port index; it parses the unit
// into a pooled packet and queues it for the single consumer (the receiver state manager): module
// frames in the module's lane, client frames in the client lane within their port's budget.
#include "Host/OLIXSvc/wire/CorrectionsPacket.h"
#include "Host/OLIXSvc/comms/OLIXPacketPool.h"
#include "Host/OLIXSvc/comms/PacketPool.h"
#include "Host/OLIXSvc/comms/ReceiveQueue.h"
#include "Host/OLIXSvc/wire/TextPacket.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"

#include <cstdint>
#include <shared_mutex>

class CCorrectionsRoom;

class CPacketManager {
public:
    static constexpr int kQueueCapacity = CReceiveQueue::kModuleCapacity;

    using ZEMPPool = CPacketPool<CZEMPPacket, 64>;
    using CorrectionsPool = CPacketPool<CCorrectionsPacket, 10>;
    using BreakPool = CPacketPool<CBreakPacket, 5>;
    using AsciiPool = CPacketPool<CAsciiPacket, 5>;

    CPacketManager();
    virtual ~CPacketManager();
    CPacketManager(const CPacketManager&) = delete;
    CPacketManager& operator=(const CPacketManager&) = delete;

    // Parses one unit of a port whose input protocol is `protocol` into a packet of the matching pool,
    // stamps the port and queues it. 1 when queued; 0 when the protocol is unknown, the port has its
    // budget of requests waiting (checked before any object is taken), no object was free, the parse
    // failed or the module's lane was full (each logged; the object is free again).
    uint32_t DecodePacket(const OLIXRawPacket& raw, uint32_t protocol, uint32_t port);
    // Whether a unit of `protocol` from `port` would be queued now, waiting up to `waitMs` while the
    // port has its budget of requests waiting, or for correction blocks while the corrections room
    // takes none; the module's units always would. A port's reader frames no more of its bytes until
    // it is so.
    bool WaitForRoom(uint32_t protocol, uint32_t port, uint32_t waitMs);
    // Where forwarded corrections go; while none is set, correction blocks never wait for it.
    void SetCorrectionsRoom(CCorrectionsRoom* room);
    // Forgets `room` if it is the one set; returns once no reader is asking it.
    void WithdrawCorrectionsRoom(CCorrectionsRoom* room);
    // Stamps the receive time and queues a packet of the service's own in the module's lane with the
    // reference its pool gave. False when the lane is full (logged): the reference stays with the caller.
    bool AddPacket(CPacket* packet);
    // The next queued packet (the module's lane first), waiting up to `waitMs` while the queue is
    // empty; the caller owns its reference.
    bool GetPacket(CPacket*& packet, uint32_t waitMs);
    // Empties the queue, releasing what it held, and returns every free pooled object to its
    // constructed state; packets that are held stay with their holders. Port threads may take
    // packets meanwhile.
    void Reset();

    COLIXPacketPool& OLIXPool() { return m_olixPool; }
    ZEMPPool& GetZEMPPool() { return m_zempPool; }
    CReceiveQueue& Queue() { return m_queue; }
    CorrectionsPool& GetCorrectionsPool() { return m_correctionsPool; }
    BreakPool& GetBreakPool() { return m_breakPool; }
    AsciiPool& GetAsciiPool() { return m_asciiPool; }

private:
    // Stamps and queues a client packet within its port's budget (a refusal counts as a drop).
    bool AddClientPacket(CPacket* packet, uint32_t port);
    // Whether the corrections room takes a block: asked at once for no wait, else after each 10 ms
    // slice of up to `waitMs`.
    bool WaitForCorrectionsRoom(uint32_t waitMs);

    CReceiveQueue m_queue;
    CRefusalLog m_refusals; // client units that do not parse
    COLIXPacketPool m_olixPool;
    ZEMPPool m_zempPool{"ZEMP", m_refusals};
    CorrectionsPool m_correctionsPool{"CORRECTIONS", m_refusals};
    BreakPool m_breakPool{"BREAK", m_refusals};
    AsciiPool m_asciiPool{"ASCII", m_refusals};
    std::shared_mutex m_roomLock; // readers ask the room under it, shared
    CCorrectionsRoom* m_correctionsRoom = nullptr;
};

#pragma once
// One slot of the receiver state: the newest packet of its kind, held by one reference that goes
// back to the packet's pool when the slot takes a newer packet or is emptied.
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"

template <class Packet>
class CHeldPacket {
public:
    CHeldPacket() = default;
    CHeldPacket(const CHeldPacket&) = delete;
    CHeldPacket& operator=(const CHeldPacket&) = delete;
    ~CHeldPacket() { Clear(); }

    Packet* Get() const { return m_packet; }

    // Takes a reference on `packet` before giving back the one on the packet held until now, so
    // storing the held packet again keeps it.
    void Replace(Packet* packet)
    {
        packet->AddRef();
        Clear();
        m_packet = packet;
    }

    void Clear()
    {
        if (m_packet)
            m_packet->Release();
        m_packet = nullptr;
    }

private:
    Packet* m_packet = nullptr;
};

using CStoredPacket = CHeldPacket<COLIXPacketBase>;

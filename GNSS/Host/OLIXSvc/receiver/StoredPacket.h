#pragma once
// One slot of the receiver state: the newest module packet of its kind, held by one reference that
// goes back to the packet's pool when the slot takes a newer packet or is emptied.
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"

class CStoredPacket {
public:
    CStoredPacket() = default;
    CStoredPacket(const CStoredPacket&) = delete;
    CStoredPacket& operator=(const CStoredPacket&) = delete;
    ~CStoredPacket() { Clear(); }

    COLIXPacketBase* Get() const { return m_packet; }

    // Takes a reference on `packet` before giving back the one on the packet held until now, so
    // storing the held packet again keeps it.
    void Replace(COLIXPacketBase* packet)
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
    COLIXPacketBase* m_packet = nullptr;
};

#pragma once
// The 60 out-packets every ZEMP report is built in. A packet is handed out holding one reference
// and is free again once its last holder has given that up.
#include <cstdint>
#include <memory>
#include <vector>

class OLIXPacketOut;

class CZEMPPacketPool {
public:
    static constexpr uint32_t kSize = 60;

    CZEMPPacketPool();
    ~CZEMPPacketPool();
    CZEMPPacketPool(const CZEMPPacketPool&) = delete;
    CZEMPPacketPool& operator=(const CZEMPPacketPool&) = delete;

    // A free out-packet, emptied, holding one reference; or false (and an error line) when all
    // are held.
    bool GetFreePacket(OLIXPacketOut*& packet);

private:
    void InitPacketPool();

    std::vector<std::unique_ptr<OLIXPacketOut>> m_packets;
};

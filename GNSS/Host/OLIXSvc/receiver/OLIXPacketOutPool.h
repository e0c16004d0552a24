#pragma once
// A fixed pool of 32 out-packets for module commands. Taking one is a single atomic step, so
// builders and a stop in another thread never take the same packet; a packet returns to the pool
// when its last holder releases it. Corrections that clients forward to the module may hold only
// the last kCorrectionShare packets, so however fast a client sends them, the service's own
// commands always find a packet.
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

#include <array>

class OLIXPacketOutPool {
public:
    static constexpr int kCount = 32;
    static constexpr int kCorrectionShare = 8;
    enum class Taker { eCommand, eCorrection };

    OLIXPacketOutPool() { Reset(); }
    OLIXPacketOutPool(const OLIXPacketOutPool&) = delete;
    OLIXPacketOutPool& operator=(const OLIXPacketOutPool&) = delete;

    // The first free packet with one reference taken, kind module command and an empty buffer; its
    // destination is left as its last use set it. Null when all are held (for corrections: all of
    // their share).
    OLIXPacketOut* GetFreePacket(Taker taker = Taker::eCommand);
    // How many packets `taker` could take now.
    uint32_t FreeFor(Taker taker);
    // Every packet back to its constructed state, whoever holds it.
    void Reset();

private:
    std::array<OLIXPacketOut, kCount> m_packets;
};

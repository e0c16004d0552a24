/*
 * Creates all 60 out-packets up front with the classic DLE and hands out the first one whose
 * reference can be taken.
 */
#include "Host/OLIXSvc/output/ZEMPPacketPool.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/wire/ZEMPFrame.h"

CZEMPPacketPool::CZEMPPacketPool() { InitPacketPool(); }

CZEMPPacketPool::~CZEMPPacketPool() = default;

void CZEMPPacketPool::InitPacketPool()
{
    m_packets.clear();
    for (uint32_t i = 0; i < kSize; ++i)
        m_packets.push_back(std::make_unique<OLIXPacketOut>(eKindZEMP, false, zempframe::kClassicDle));
}

bool CZEMPPacketPool::GetFreePacket(OLIXPacketOut*& packet)
{
    for (auto& candidate : m_packets) {
        if (candidate->References().TryTake()) {
            // Clearing the writer keeps a new report from starting after the bytes of the packet's
            // last one.
            candidate->Writer().Clear();
            packet = candidate.get();
            return true;
        }
    }
    packet = nullptr;
    // The line names the ZEMP output handler, whose pool this is.
    CReporter::LogError("CZEMPOutputHandler::GetFreePacket(): failed!");
    return false;
}

#pragma once
// Interim: the least ZEMP output handler that the receiver control relies on (a pool of report
// packets, the unknown-request and version reports, sending a report to a port) until the full ZEMP
// output handler is built. Reports go out in the classic framing.
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

#include <array>
#include <cstddef>
#include <cstdint>

class CCommInterface;
class CFileManager;
class COLIXPacketBase;
class CZEMPPacket;
class CReceiverState;
class CNMEAOutputHandler;
struct ReceiverVersionBlock;

class CZEMPOutputHandler {
public:
    static constexpr size_t kPoolSize = 60;

    CZEMPOutputHandler(CCommInterface* comm, CFileManager* files);
    ~CZEMPOutputHandler();
    CZEMPOutputHandler(const CZEMPOutputHandler&) = delete;
    CZEMPOutputHandler& operator=(const CZEMPOutputHandler&) = delete;

    void HandleOLIXPacket(COLIXPacketBase* packet, CReceiverState* state);
    void HandleRequest(CZEMPPacket* request, CReceiverState* state, CNMEAOutputHandler* nmea);
    void OutputEpoch(CReceiverState* state);
    // Consumes the packet's reference in every case.
    uint32_t SendToPort(OLIXPacketOut* packet, uint32_t port);
    // Report 0x13 echoing the request's id and raw data; null when no out-packet is free.
    OLIXPacketOut* GenUnknownRequest_0x13(const CZEMPPacket& request);
    // Report 0x45 from the version block (1: the short form, otherwise the long form); null when no
    // out-packet is free.
    OLIXPacketOut* GenVersion_0x45(const ReceiverVersionBlock& version, uint32_t value);

private:
    // A free report packet with the frame of `id` begun, or null.
    OLIXPacketOut* BeginReport(uint32_t id);
    // Ends the frame; a frame that cannot be sent whole gives its packet back and yields null.
    static OLIXPacketOut* FinishReport(OLIXPacketOut& packet);

    CCommInterface* m_comm;
    std::array<OLIXPacketOut, kPoolSize> m_pool;
};

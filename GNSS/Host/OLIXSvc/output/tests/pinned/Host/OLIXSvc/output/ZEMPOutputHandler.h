#pragma once
// The ZEMP output handler's agreed interface, for building the NMEA handler and its tests while the
// handler itself is built elsewhere; the output folder's own header replaces this one when present.
// The private part serves the test double (ZEMPHandlerDouble.cpp).
#include <cstdint>

class CCommInterface; class CFileManager; class COLIXPacketBase; class CZEMPPacket;
class CReceiverState; class CNMEAOutputHandler; class OLIXPacketOut; struct ReceiverVersionBlock;
class CZEMPOutputHandler {
public:
    CZEMPOutputHandler(CCommInterface* comm, CFileManager* files); // pool of 60, option per port, loads "ZEMPStreamOpt" when files
    ~CZEMPOutputHandler();
    void HandleOLIXPacket(COLIXPacketBase* packet, CReceiverState* state);
    void HandleRequest(CZEMPPacket* request, CReceiverState* state, CNMEAOutputHandler* nmea); // sets request's handled flag when recognised
    void OutputEpoch(CReceiverState* state);
    // Consumes the packet's reference in every case (sent or refused by the port's filter).
    uint32_t SendToPort(OLIXPacketOut* packet, uint32_t port);
    // Report 0x13 echoing the request's id and raw data; null when no out-packet is free.
    OLIXPacketOut* GenUnknownRequest_0x13(const CZEMPPacket& request);
    // Report 0x45 from the version block; null when no out-packet is free.
    OLIXPacketOut* GenVersion_0x45(const ReceiverVersionBlock& version, uint32_t value);

private:
    CCommInterface* m_comm;
};

// The ZEMP handler as the NMEA handler's tests need it: every report handed to a port goes to the
// communication manager unfiltered.
#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"

CZEMPOutputHandler::CZEMPOutputHandler(CCommInterface* comm, CFileManager*) : m_comm(comm) {}

CZEMPOutputHandler::~CZEMPOutputHandler() = default;

uint32_t CZEMPOutputHandler::SendToPort(OLIXPacketOut* packet, uint32_t port)
{
    m_comm->SendPacket(packet, port);
    return 1;
}

#include "Host/OLIXSvc/output/NMEAOutputHandler.h"

CNMEAOutputHandler::CNMEAOutputHandler(CCommInterface*, CFileManager*) {}

CNMEAOutputHandler::~CNMEAOutputHandler() = default;

void CNMEAOutputHandler::HandleOLIXPacket(COLIXPacketBase*, CReceiverState*, CZEMPOutputHandler*) {}

uint32_t CNMEAOutputHandler::HandleZEMPPacket(CZEMPPacket*, CReceiverState*)
{
    return 0;
}

uint32_t CNMEAOutputHandler::OutputEpoch(CReceiverState*, CZEMPOutputHandler*)
{
    return 0;
}

/*
 * Builds the wrapped manager from the host's parts, then has the given host, or the platform
 * instance when none is given, publish the receiver information.
 */
#include "Host/OLIXSvc/control/ReceiverStateManagerWrapper.h"

#include "Host/OLIXSvc/core/PellowHostManager.h"

CReceiverStateManagerWrapper::CReceiverStateManagerWrapper(CCommInterface* comm, CCorrectionSink* forwarder,
    CPositionFixManager* fixes, CFileManager* files, CHostManager* host)
    : m_manager(comm, forwarder, fixes, files, host)
{
    (host ? host : CPellowHostManager::GetInstance())->PublishReceiverInfo();
}

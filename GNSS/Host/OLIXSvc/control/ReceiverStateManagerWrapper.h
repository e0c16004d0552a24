#pragma once
// The receiver state manager as the run-mode host holds it: built with the host's parts, it
// publishes the receiver information, and passes the host's requests on to the manager's thread.
#include "Host/OLIXSvc/control/ReceiverStateManager.h"

class CReceiverStateManagerWrapper {
public:
    CReceiverStateManagerWrapper(CCommInterface* comm, CCorrectionSink* forwarder, CPositionFixManager* fixes,
        CFileManager* files, CHostManager* host = nullptr);
    virtual ~CReceiverStateManagerWrapper() = default;
    CReceiverStateManagerWrapper(const CReceiverStateManagerWrapper&) = delete;
    CReceiverStateManagerWrapper& operator=(const CReceiverStateManagerWrapper&) = delete;

    virtual CReceiverStateManager& GetManager() { return m_manager; }
    virtual void ToggleTrace() { m_manager.ToggleTrace(); }
    virtual void ReplayStoredPackets() { m_manager.ReplayStoredPackets(); }
    virtual uint32_t RequestStop() { return m_manager.RequestStop(); }
    virtual bool Stop() { return m_manager.Stop(false); }
    // Empties the stored packets and tells the module to clear its own, in the manager's thread.
    virtual void ClearStoredState() { m_manager.RequestClearStoredState(); }

private:
    CReceiverStateManager m_manager;
};

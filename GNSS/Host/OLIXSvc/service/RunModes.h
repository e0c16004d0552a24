#pragma once
// The two run modes of the receiver. In passthrough mode the ports relay between the module and the
// client ports; in host mode the service runs the receiver-control chain itself.
#include "Host/OLIXSvc/control/CorrectionForwarder.h"
#include "Host/OLIXSvc/control/ReceiverStateManagerWrapper.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/receiver/PositionFixManager.h"

#include <cstdint>

class CCommManager;

// The host-mode runner: the whole receiver-control chain on top of the ports. Its threads are made
// waiting and let go together by Go. Large: build it on the heap.
class COLIXServiceHost {
public:
    explicit COLIXServiceHost(CCommManager* ports);
    ~COLIXServiceHost();
    COLIXServiceHost(const COLIXServiceHost&) = delete;
    COLIXServiceHost& operator=(const COLIXServiceHost&) = delete;

    uint32_t Go();
    // Stops the chain's threads and the host's files; may run again (then only the port mode and
    // the go flag are written again).
    uint32_t Exit();
    // Asks the receiver state manager's thread to reset the receiver.
    void ResetReceiver(bool clearState);

private:
    CCommManager* m_pCommManager;
    CPositionFixManager m_PositionFixManager;
    CCorrectionForwarder m_CorrectionForwarder;
    CFileManager m_FileManager;
    CReceiverStateManagerWrapper m_StateManager;
};

class COLIXServicePassthru {
public:
    explicit COLIXServicePassthru(CCommManager* ports);
    ~COLIXServicePassthru();
    COLIXServicePassthru(const COLIXServicePassthru&) = delete;
    COLIXServicePassthru& operator=(const COLIXServicePassthru&) = delete;

    uint32_t Go();
    uint32_t Exit();

private:
    CCommManager* m_pCommManager;
};

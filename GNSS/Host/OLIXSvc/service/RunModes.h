#pragma once
// The two run modes of the receiver. In passthrough mode the ports relay between the module and the
// client ports; in host mode the service runs the receiver-control chain itself.
#include <cstdint>

class CCommManager;

// Interim: the receiver-control chain (fix manager, receiver state manager and everything it owns,
// the host's own file manager) is built later. Until then the host-mode runner sets the port mode and
// the go flag as the full one does, and a fatal reset asks for a soft reset of the run as the
// receiver state manager's reset does.
class COLIXServiceHost {
public:
    explicit COLIXServiceHost(CCommManager* ports);
    ~COLIXServiceHost();
    COLIXServiceHost(const COLIXServiceHost&) = delete;
    COLIXServiceHost& operator=(const COLIXServiceHost&) = delete;

    uint32_t Go();
    uint32_t Exit();
    void ResetReceiver(bool hard);

private:
    CCommManager* m_pCommManager;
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

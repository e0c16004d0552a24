#pragma once
// Interim: stands in for the communication manager until it is on this branch. It keeps what a
// port manager would know (whether the module port is open, the mode) and can be told to fail each
// operation, so that every road of the state machine can be driven.
#include "Host/OLIXSvc/core/ModulePorts.h"

#include <atomic>

class CInterimPorts : public CModulePorts {
public:
    uint32_t CloseClientPorts() override;
    uint32_t OpenOLIXPort() override;
    uint32_t CloseOLIXPort() override;
    void SetMode(uint32_t mode, uint32_t) override { m_Mode = mode; }

    bool ModulePortOpen() const { return m_ModulePortOpen; }
    uint32_t Mode() const { return m_Mode; }

    // Failure knobs: the next calls of each operation fail while set.
    std::atomic<bool> m_FailCloseClientPorts{false};
    std::atomic<bool> m_FailOpenOLIXPort{false};
    std::atomic<bool> m_FailCloseOLIXPort{false};

private:
    std::atomic<bool> m_ModulePortOpen{false};
    std::atomic<uint32_t> m_Mode{0};
};

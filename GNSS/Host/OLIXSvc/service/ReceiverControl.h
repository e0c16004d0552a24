#pragma once
// The nine operations through which the state machine boots and shuts down the module, switches its
// power and puts the service into a run mode. Each returns 1 for success and 0 for failure.
#include <cstdint>

class CReceiverControl {
public:
    virtual ~CReceiverControl() = default;
    virtual uint32_t ClearRunRequests() = 0;
    virtual uint32_t EnterPassthruMode() = 0;
    virtual uint32_t ExitPassthruMode() = 0;
    virtual uint32_t EnterHostMode() = 0;
    virtual uint32_t ExitHostMode() = 0;
    virtual uint32_t SetRxPowerOn() = 0;
    virtual uint32_t SetRxPowerOff() = 0;
    virtual uint32_t BootRx() = 0;
    virtual uint32_t ShutdownRx() = 0;
};

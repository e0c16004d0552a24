#pragma once
// The sensor side as the service builds, starts, stops and destroys it: the sensor manager (which
// binds the sensor event library) and the two host threads.
#include "Host/OLIXSvc/core/ThreadedClass.h"
#include "Host/OLIXSvc/sensors/SensorManager.h"
#include "Platform/Handle.h"

#include <cstdint>

// What the service touches of a host thread: its acknowledgement flag, current and previous state,
// and the stop event that ends its wait.
//
// Interim: the sensor and rangefinder hosting is built later; until then a host's thread only waits
// for its stop event.
class CHostThread : public CThreadedClass {
public:
    explicit CHostThread(const char* name);
    ~CHostThread() override;

    uint32_t RequestStop() override;
    void Run() override;
    bool HasThread() const { return m_hThread != nullptr; }

    uint8_t m_AckReceived = 0;
    int32_t m_CurrentState = 0;
    int32_t m_PreviousState = -1;
    plat::Handle m_hStopEvent;
};

class CSensorHost : public CHostThread {
public:
    explicit CSensorHost(CSensorManager*) : CHostThread("SensorHost") {}
};

class CLaserHost : public CHostThread {
public:
    explicit CLaserHost(CSensorManager*) : CHostThread("LaserHost") {}
};

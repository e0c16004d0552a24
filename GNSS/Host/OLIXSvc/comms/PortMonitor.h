#pragma once
// The listener that a port calls when it sees a break condition on its line. It runs in the port's
// own read thread, so it must only hand the news on (the interface manager posts a break packet).
class CPortMonitor {
public:
    virtual ~CPortMonitor() = default;
    virtual bool OnBreakDetected() = 0;
};

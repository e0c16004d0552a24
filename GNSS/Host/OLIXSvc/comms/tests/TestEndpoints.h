#pragma once
// Port endpoints over in-memory ports, for the communication manager's tests: each open makes a new
// port object and each close deletes it, as the platform's endpoints do; opens can be made to fail.
#include "Host/OLIXSvc/comms/CommEndpoint.h"
#include "MemoryPort.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace olixtest {

class TestEndpoint : public CCommEndpoint {
public:
    ~TestEndpoint() override { Close(); }

    bool Open() override
    {
        Close();
        ++openAttempts;
        if (barred && *barred)
            ++*opensWhileBarred;
        if (failOpens > 0) {
            --failOpens;
            return false;
        }
        std::lock_guard<std::mutex> guard(lock);
        port = std::make_unique<MemoryPort>();
        openedWith = SettingsOf(current);
        return true;
    }
    bool Close() override
    {
        Reader().DetachPort();
        std::lock_guard<std::mutex> guard(lock);
        if (port)
            port->Close();
        port.reset();
        return true;
    }
    CPort* GetPort() override
    {
        std::lock_guard<std::mutex> guard(lock);
        return port.get();
    }
    MemoryPort* Memory()
    {
        std::lock_guard<std::mutex> guard(lock);
        return port.get();
    }
    bool Reconfigure() override
    {
        ++reconfigures;
        return true;
    }
    void RaiseReadPriority() override { ++raised; }
    CInterfaceManager& Reader() override { return reader; }
    PortEntry& Current() override { return current; }

    std::atomic<int> failOpens{0}; // opens that fail before the next one succeeds
    std::atomic<int> openAttempts{0};
    std::atomic<int> reconfigures{0};
    std::atomic<int> raised{0};
    CommPortSettings openedWith;
    // Opens that come while `*barred` is set are counted in `*opensWhileBarred` (both outlive the
    // endpoint; set them before any thread may open it).
    std::atomic<bool>* barred = nullptr;
    std::atomic<int>* opensWhileBarred = nullptr;

private:
    CInterfaceManager reader; // made before the port and gone after it
    PortEntry current{};
    std::mutex lock;
    std::unique_ptr<MemoryPort> port;
};

// The endpoints in the order the manager made them (port index order).
std::vector<TestEndpoint*>& MadeEndpoints();
std::unique_ptr<CCommEndpoint> MakeTestEndpoint();

// The default port table: client channels on ports 0 to 3, three unused ports, the module on 7.
std::array<PortEntry, 8> DefaultPortTable();

} // namespace olixtest

#pragma once
// The virtual module's boot side on a serial line opened by the service's serial port, with the
// boot code's log lines collected.
#include "Devices/VirtualModuleBoot.h"
#include "Host/OLIXSvc/boot/BootSinks.h"
#include "Host/OLIXSvc/comms/SerialHandler.h"
#include "support/TempDataRoot.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace boottest {

class BootFixture : public ::testing::Test {
protected:
    BootFixture();
    ~BootFixture() override;

    BootLogSink LogSink();
    std::vector<std::string> Lines();
    bool Logged(const std::string& line);
    // Switches the module on from its ROM and plays the monitor's script into it; true when it ran.
    bool StartMonitor();

    olixtest::TempDataRoot root;
    std::unique_ptr<devices::VirtualModuleBoot> module;
    CSerialHandler port;

private:
    std::mutex m_linesLock;
    std::vector<std::string> m_lines;
};

} // namespace boottest

/*
 * Installs the virtual module's boot side as COM9 and opens the fixture's serial port 9 on it at
 * 115200. Log lines from any thread are appended under one mutex, and readers get copies. Teardown
 * powers the module off before it closes the port.
 */
#include "BootFixture.h"

#include "BootImages.h"
#include "Host/OLIXSvc/boot/AisBootHost.h"

#include <algorithm>

namespace boottest {

BootFixture::BootFixture() : module(devices::VirtualModuleBoot::Install("COM9:"))
{
    EXPECT_TRUE(port.Open(9, 115200, 8, 0, 0, "COM"));
}

BootFixture::~BootFixture()
{
    module->PowerOff();
    (void)port.Close();
}

BootLogSink BootFixture::LogSink()
{
    return [this](const std::string& line) {
        std::lock_guard<std::mutex> guard(m_linesLock);
        m_lines.push_back(line);
    };
}

std::vector<std::string> BootFixture::Lines()
{
    std::lock_guard<std::mutex> guard(m_linesLock);
    return m_lines;
}

bool BootFixture::Logged(const std::string& line)
{
    // The search runs on a copy taken under the lock, so a line logged meanwhile is not seen.
    const auto lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool BootFixture::StartMonitor()
{
    module->PowerOn(true);
    CAisBootHost host(port, LogSink());
    const std::vector<uint8_t> script = MonitorScript().Data();
    return host.Boot(script.data(), static_cast<uint32_t>(script.size())) == 1;
}

} // namespace boottest

#pragma once
// The start of a test of the service in its own process: a temporary data root, the service on it
// playing the moving sky (or a sky of the test's), running with its first fix, and a ZEMP client on its ZEMP port.
#include "ServiceProcess.h"
#include "ZEMPClient.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace e2etest {

class RunningServiceFixture : public testing::Test {
protected:
    // Starts the service with "Config.txt" holding `config`, its module playing `sky`, and waits for
    // its first fix; the failure carries the log. Called again (after Service().Quit()), it restarts
    // on the same data root.
    testing::AssertionResult Start(const std::string& config = "", const std::string& sky = kMovingSky);
    ServiceProcess& Service() { return *m_service; }
    // A ZEMP client on the ZEMP port "COM3" of the running service.
    ZEMPClient& OpenZemp();
    // Sets, from the ZEMP port as a client does (0x7AC0), the NMEA options of the port that
    // `portByte` names (1 or 254: the NMEA port "COM2"): the sentences of `mask` every
    // `intervalSeconds` (0: every fix). Succeeds when the answer 0x7BC0 carries them for port 1.
    testing::AssertionResult SetNmeaPort(uint8_t portByte, uint8_t intervalSeconds, uint32_t mask);

private:
    olixtest::TempDataRoot m_root;
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<ZEMPClient> m_zemp; // goes before the service
};

} // namespace e2etest

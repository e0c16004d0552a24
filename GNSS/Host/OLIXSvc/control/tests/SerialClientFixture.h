#pragma once
// The chain with client ports configured as serial ports (by default ZEMP both ways at 38400 8N1) on
// virtual serial lines whose outside ends are pseudo-terminals, as a PC on a serial cable reaches them;
// and what the outside program does first there: a line break from another process, then the status
// frame that break mode answers with.
#include "ChainFixture.h"

#include "Devices/VirtualSerialLine.h"
#include "Host/OLIXSvc/comms/tests/PtyClient.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace controltest {

class SerialClientFixture : public ChainFixture {
protected:
    struct StatusFrame {
        std::string text;
        uint8_t sum = 0;
        char end = 0;
    };

    // Configures `ports` (indices) in "PortConfig.txt" as serial ports with `settings` (the words of
    // the value after the prefix and number), and the lines `moreConfig` after them; puts each port
    // on a virtual line linked to FarEnd(port), starts the chain and runs the start-up.
    testing::AssertionResult StartWithSerialClients(std::initializer_list<uint32_t> ports,
        const std::string& settings = "Serial ZEMP ZEMP e38400 8 N 1 NoFlowCtrl", const std::string& moreConfig = "");

    std::filesystem::path FarEnd(uint32_t port) const { return root.Path() / ("client" + std::to_string(port)); }
    uint32_t LineBaud(uint32_t port) { return m_lines.at(port)->PortSettings().BaudRate; }
    devices::VirtualSerialLine& Line(uint32_t port) { return *m_lines.at(port); }
    // A line break from another process, as the outside program's tool (olix-event) sends it.
    testing::AssertionResult SendBreakFromOutside(uint32_t port) const;
    // Passes over what comes before the status frame (the ZEMP reports of the start-up) and reads it
    // whole; nothing when the line went quiet first.
    static std::optional<StatusFrame> ReadStatusFrame(porttest::PtyClient& line);

private:
    std::map<uint32_t, std::shared_ptr<devices::VirtualSerialLine>> m_lines;
};

} // namespace controltest

/*
 * Sets up serial client ports for chain tests and drives their outside ends: a port configuration
 * file, a virtual line per port linked to a pseudo-terminal, a break sent by an outside tool, and
 * a status frame read byte by byte.
 */
#include "SerialClientFixture.h"

#include "Platform/PathMapper.h"

#include <cstdlib>
#include <fstream>

namespace controltest {

testing::AssertionResult SerialClientFixture::StartWithSerialClients(std::initializer_list<uint32_t> ports,
    const std::string& settings, const std::string& moreConfig)
{
    if (!plat::CreateFolder("\\Windows\\OLIXData"))
        return testing::AssertionFailure() << "no configuration folder";
    std::ofstream config(*plat::MapPath("\\Windows\\OLIXData\\PortConfig.txt"));
    config << "CONFIG_VERSION = \"1.04\"\n";
    // Ports are indices from zero but numbered from one in the file: index 2 with the default
    // settings gives "PORT3 = COM 3 Serial ZEMP ZEMP e38400 8 N 1 NoFlowCtrl".
    for (uint32_t port : ports) {
        const std::string number = std::to_string(port + 1);
        config << "PORT" << number << " = COM " << number << " " << settings << "\n";
    }
    config << moreConfig;
    // Closed, and so flushed, before the chain starts.
    config.close();
    for (uint32_t port : ports) {
        m_lines[port] = devices::VirtualSerialLine::Create();
        m_lines[port]->RegisterAs("COM" + std::to_string(port + 1) + ":");
        if (!m_lines[port]->LinkFarEnd(FarEnd(port)))
            return testing::AssertionFailure() << "no pseudo-terminal at " << FarEnd(port);
    }
    StartChain();
    if (!RunStartup())
        return testing::AssertionFailure() << "the receiver did not reach running";
    return testing::AssertionSuccess();
}

testing::AssertionResult SerialClientFixture::SendBreakFromOutside(uint32_t port) const
{
    // Both paths are single-quoted for the shell; a nonzero exit status fails with the whole
    // command text.
    const std::string command = std::string(OLIX_EVENT_TOOL) + " --root '" + root.Path().string() + "' break '"
        + FarEnd(port).string() + "'";
    if (std::system(command.c_str()) != 0)
        return testing::AssertionFailure() << command;
    return testing::AssertionSuccess();
}

std::optional<SerialClientFixture::StatusFrame> SerialClientFixture::ReadStatusFrame(porttest::PtyClient& line)
{
    // Built with an explicit length of three, as the C-string constructor would stop at the
    // embedded zero byte.
    const std::string start("\x02\x00\x6E", 3);
    std::string seen;
    // Reads single bytes until the last three seen are the frame's start; an empty read ends the
    // search with nothing.
    while (seen.size() < start.size() || seen.compare(seen.size() - start.size(), start.size(), start) != 0) {
        const std::string byte = line.Read(1);
        if (byte.empty())
            return std::nullopt;
        seen += byte;
    }
    const std::string length = line.Read(1);
    if (length.size() != 1)
        return std::nullopt;
    StatusFrame frame;
    // The length byte is taken as unsigned, so 0x90 asks for 144 text bytes rather than a negative
    // count.
    frame.text = line.Read(static_cast<uint8_t>(length[0]));
    const std::string tail = line.Read(2);
    if (frame.text.size() != static_cast<uint8_t>(length[0]) || tail.size() != 2)
        return std::nullopt;
    frame.sum = static_cast<uint8_t>(tail[0]);
    frame.end = tail[1];
    return frame;
}

} // namespace controltest

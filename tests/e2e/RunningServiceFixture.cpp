/*
 * Brings the service up for a fixture test and talks to it over ZEMP. Start builds a fresh
 * ServiceProcess on the fixture's data root and waits for its first fix. SetNmeaPort then sends
 * the NMEA-options request through OpenZemp, which replaces any earlier client.
 */
#include "RunningServiceFixture.h"

#include <vector>

namespace e2etest {

testing::AssertionResult RunningServiceFixture::Start(const std::string& config, const std::string& sky)
{
    // The client is dropped before the old service, whose destructor quits a process that is still
    // running, so no client stays on a port of an ended process.
    m_zemp.reset();
    m_service.reset();
    m_service = std::make_unique<ServiceProcess>(m_root.Path(), config, sky);
    if (!m_service->StartReceiver())
        return testing::AssertionFailure() << "the service did not come up";
    if (!m_service->WaitForFix())
        return testing::AssertionFailure() << "no fix: " << m_service->Log();
    return testing::AssertionSuccess();
}

testing::AssertionResult RunningServiceFixture::SetNmeaPort(uint8_t portByte, uint8_t intervalSeconds, uint32_t mask)
{
    constexpr uint8_t kNmeaPort = 1; // "COM2"
    std::vector<uint8_t> request{portByte, intervalSeconds}, answer{kNmeaPort, intervalSeconds};
    // The mask goes in big-endian in both vectors: 0x01020304 appends 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) {
        request.push_back(static_cast<uint8_t>(mask >> shift));
        answer.push_back(static_cast<uint8_t>(mask >> shift));
    }
    // Only a 0x7BC0 report whose payload equals `answer` byte for byte counts, so an answer for
    // another port or interval does not match.
    const auto reply = OpenZemp().Ask(ZEMPRequest(0x7AC0, request), 0x7BC0,
        [&](const zempcheck::DecodedReport& report) { return report.payload == answer; });
    if (!reply)
        return testing::AssertionFailure() << "no 0x7BC0 answer naming the NMEA port: " << m_service->Log();
    return testing::AssertionSuccess();
}

ZEMPClient& RunningServiceFixture::OpenZemp()
{
    m_zemp = std::make_unique<ZEMPClient>(m_service->ClientPort("COM3"));
    return *m_zemp;
}

} // namespace e2etest

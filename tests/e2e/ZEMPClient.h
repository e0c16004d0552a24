#pragma once
// A ZEMP client program on a client port's pseudo-terminal: it sends requests and cuts what the
// port sends into whole frames of either framing, read back with the independent report decoder.
#include "../../GNSS/Host/OLIXSvc/comms/tests/PtyClient.h"
#include "ZEMPReportDecoder.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2etest {

// A request frame in the newer framing.
std::string ZEMPRequest(uint32_t id, const std::vector<uint8_t>& payload);
// A request frame in the classic framing: the id's bytes most significant first (0x7C01 as 7C 01).
std::string ClassicZEMPRequest(uint32_t id, const std::vector<uint8_t>& payload);

class ZEMPClient {
public:
    explicit ZEMPClient(const std::filesystem::path& port) : m_port(port) {}
    bool IsOpen() const { return m_port.IsOpen(); }

    // Sends `request` until the port answers with report `answerId` (a classic id) that `isAnswer`
    // accepts, as a client does: a receiver drops the requests it was given before its start-up began.
    // Nothing when no answer came within a generous deadline.
    std::optional<zempcheck::DecodedReport> Ask(const std::string& request, uint32_t answerId,
                                                const std::function<bool(const zempcheck::DecodedReport&)>& isAnswer = {});
    // Writes `bytes` as they are, in one write (a command whose effect is seen elsewhere, such as a reset).
    // It waits for at most `within` while the port takes no more.
    bool Send(const std::string& bytes, std::chrono::milliseconds within = std::chrono::seconds(10))
    {
        return m_port.Write(bytes, static_cast<int>(within.count()));
    }
    // The whole frames that arrive within `within`, reading at most `atMost` bytes (a slow reader).
    std::vector<zempcheck::Bytes> Frames(std::chrono::milliseconds within, size_t atMost = SIZE_MAX);

private:
    porttest::PtyClient m_port;
    zempcheck::Bytes m_pending; // bytes of a frame not yet whole
};

} // namespace e2etest

#include "ZEMPClient.h"

#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/wire/ZEMPFrame.h"

#include <memory>

namespace e2etest {

namespace {

// The end of the frame that starts at `at` (one past its trailer), or 0 while it is not whole. A
// newer frame runs from 0x80 to 0x80 0x01, a classic one from 0x10 to 0x10 0x03; in both the
// opening byte is doubled inside the frame.
size_t FrameEnd(const zempcheck::Bytes& bytes, size_t at)
{
    const uint8_t mark = bytes[at];
    const uint8_t trailer = mark == 0x80 ? 0x01 : 0x03;
    for (size_t i = at + 1; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != mark)
            continue;
        if (bytes[i + 1] == trailer)
            return i + 2;
        ++i; // a doubled mark
    }
    return 0;
}

std::string Request(bool newer, uint32_t id, const std::vector<uint8_t>& payload)
{
    auto writer = std::make_unique<CByteWriter>(false, newer ? zempframe::kNewerDle : zempframe::kClassicDle);
    writer->BeginPacket(newer, id);
    writer->PutBytes(payload.data(), static_cast<uint32_t>(payload.size()));
    return writer->EndPacket() ? std::string(reinterpret_cast<const char*>(writer->Data()), writer->Length()) : std::string();
}

} // namespace

std::string ZEMPRequest(uint32_t id, const std::vector<uint8_t>& payload) { return Request(true, id, payload); }

std::string ClassicZEMPRequest(uint32_t id, const std::vector<uint8_t>& payload) { return Request(false, id, payload); }

std::optional<zempcheck::DecodedReport> ZEMPClient::Ask(const std::string& request, uint32_t answerId,
                                                    const std::function<bool(const zempcheck::DecodedReport&)>& isAnswer)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!m_port.Write(request))
            return std::nullopt;
        for (const zempcheck::Bytes& frame : Frames(std::chrono::seconds(2)))
            if (auto report = zempcheck::DecodeReport(frame, answerId); report && (!isAnswer || isAnswer(*report)))
                return report;
    }
    return std::nullopt;
}

std::vector<zempcheck::Bytes> ZEMPClient::Frames(std::chrono::milliseconds within, size_t atMost)
{
    const std::string got = m_port.Read(atMost, static_cast<int>(within.count()));
    m_pending.insert(m_pending.end(), got.begin(), got.end());
    std::vector<zempcheck::Bytes> frames;
    size_t at = 0;
    while (at < m_pending.size()) {
        if (m_pending[at] != 0x80 && m_pending[at] != 0x10) {
            ++at; // between frames
            continue;
        }
        const size_t end = FrameEnd(m_pending, at);
        if (end == 0)
            break;
        frames.emplace_back(m_pending.begin() + static_cast<std::ptrdiff_t>(at), m_pending.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(at));
    return frames;
}

} // namespace e2etest

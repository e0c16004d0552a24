// Bytes from the module's boot monitor, taken by the link as replies. Every frame the parser hands
// out must belong to the reply table and fit its row and the payload buffer; interpreting it (boot,
// memory and board-table reports, progress, text) must stay inside the frame.
#include "Host/OLIXSvc/boot/MonitorFrameParser.h"
#include "Host/OLIXSvc/boot/SerialMonitorLink.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Hands the fuzz bytes to the link in reads of at most 2048 bytes, as the serial port would.
class BytesPort : public CPort {
public:
    BytesPort(const uint8_t* data, size_t size) : m_data(data), m_left(size) {}
    int32_t WaitForData(uint32_t) override { return GetRxCount(); }
    int32_t GetRxCount() override { return static_cast<int32_t>(m_left); }
    bool Read(uint8_t* buffer, uint32_t count) override
    {
        std::memcpy(buffer, m_data, count);
        m_data += count;
        m_left -= count;
        return true;
    }
    bool Close() override { return true; }
    bool Purge(uint32_t) override { return true; }
    bool Write(const uint8_t*, uint32_t) override { return true; }
    bool IsOpen() override { return true; }
    size_t Left() const { return m_left; }

private:
    const uint8_t* m_data;
    size_t m_left;
};

} // namespace

// Input: the identifier the link waits for, then the received bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CMonitorFrameParser parser;
    parser.Parse({data + 1, size - 1});
    MonitorFrame frame;
    while (parser.Take(frame)) {
        const CMonitorFrameParser::ReplyRow* row = CMonitorFrameParser::FindRow(frame.id);
        Require(row && frame.payload.size() <= row->maxLength);
        Require(frame.payload.size() <= CMonitorFrameParser::kPayloadBuffer);
    }

    BytesPort port(data + 1, size - 1);
    // A text line never holds more than the frame carried, and at most 256 characters.
    CSerialMonitorLink link(
        port, [](const std::string& text) { Require(text.size() <= 3 + 256); }, [](uint32_t, uint32_t) {});
    MonitorFrame reply;
    while (port.Left() > 0)
        (void)link.WaitReply(0, data[0], &reply);
    return 0;
}

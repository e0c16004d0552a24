// Bytes from the module's boot monitor, taken by the link as replies. Every frame the parser hands
// out must belong to the reply table and fit its row and the payload buffer; interpreting it (boot,
// memory and board-table reports, progress, text) must stay inside the frame.
#include "Host/OLIXSvc/boot/MonitorFrameParser.h"
#include "Host/OLIXSvc/boot/SerialMonitorLink.h"
#include "Host/OLIXSvc/comms/tests/BytePort.h"

#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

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

    olixtest::BytePort port;
    port.Set(data + 1, size - 1);
    // A text line never holds more than the frame carried, and at most 256 characters.
    CSerialMonitorLink link(
        port, [](const std::string& text) { Require(text.size() <= 3 + 256); }, [](uint32_t, uint32_t) {});
    MonitorFrame reply;
    while (port.GetRxCount() > 0)
        (void)link.WaitReply(0, data[0], &reply);
    return 0;
}

// A request record from fuzz data decoded in either framing. Whatever is accepted must keep its
// counts inside the fields that hold them, and never claim more bytes than the request carried.
#include "Host/OLIXSvc/comms/ZEMPPacket.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

// Input: framing flag byte (bit 0: newer), two id bytes, then the frame's data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size - 3 > OLIXRawPacket::kDataCapacity)
        return 0;
    const bool newer = data[0] & 1;
    auto raw = std::make_unique<OLIXRawPacket>();
    raw->id = newer ? (uint32_t{data[1]} << 8 | data[2]) : data[1];
    raw->subId = 0xFFFFFFFFu;
    raw->length = static_cast<uint32_t>(size - 3);
    std::memcpy(raw->data, data + 3, size - 3);

    static auto packet = std::make_unique<CZEMPPacket>();
    if (!packet->ParseFraming(*raw, newer))
        return 0;
    char text[128];
    packet->Describe(text, sizeof text);
    Require(packet->GetCategory() == 1 || packet->GetCategory() == 2);
    if (const auto* block = packet->FieldsAs<ZEMPRawBlock>())
        Require(block->length <= ZEMPRawBlock::kCapacity && block->length + 4 <= raw->length);
    if (const auto* report = packet->FieldsAs<ZEMPConfigReport>())
        Require(report->count <= ZEMPConfigReport::kMaxPairs);
    if (const auto* list = packet->FieldsAs<ZEMPSVList>())
        Require(list->count <= ZEMPSVList::kMaxPairs);
    if (const auto* masks = packet->FieldsAs<ZEMPSVMaskRequest>())
        Require(masks->systemCount <= ZEMPSVMaskRequest::kMaxSystems);
    if (const auto* item = packet->FieldsAs<ZEMPItemRequest>())
        Require(item->folder[ZEMPItemRequest::kTextCapacity - 1] == 0 &&
                item->fileName[ZEMPItemRequest::kTextCapacity - 1] == 0);
    return 0;
}

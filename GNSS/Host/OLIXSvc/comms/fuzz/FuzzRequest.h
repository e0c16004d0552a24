#pragma once
// Fuzz data as a client's request, parsed as a client port's parser would: one control byte (bit 0
// the newer framing; the other bits are the target's to use), two id bytes (the newer framing's
// 16-bit id, or the classic first id byte and the first data byte), then the data.
#include "Host/OLIXSvc/comms/ZEMPPacket.h"

#include <cstring>
#include <memory>

namespace olixfuzz {

constexpr size_t kRequestHead = 3;

// False when the data are too short or too long for a request record, or the request does not parse.
inline bool ParseFuzzRequest(const uint8_t* data, size_t size, CZEMPPacket& request)
{
    if (size < kRequestHead || size - kRequestHead > OLIXRawPacket::kDataCapacity)
        return false;
    const bool newer = data[0] & 1;
    auto raw = std::make_unique<OLIXRawPacket>();
    raw->id = newer ? (data[1] << 8 | data[2]) : data[1];
    raw->subId = 0xFFFFFFFFu;
    // The classic framing's further id bytes travel at the start of the data.
    const size_t skip = newer ? kRequestHead : kRequestHead - 1;
    raw->length = static_cast<uint32_t>(size - skip);
    std::memcpy(raw->data, data + skip, raw->length);
    return request.ParseFraming(*raw, newer);
}

} // namespace olixfuzz

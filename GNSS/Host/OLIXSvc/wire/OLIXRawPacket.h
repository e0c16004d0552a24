#pragma once
// The record in which every stream parser delivers one framed unit and in which a module packet
// is encoded: from a parser the payload without stuffing, from an encoder the whole frame as sent.
#include <cstdint>

struct OLIXRawPacket {
    static constexpr uint32_t kDataCapacity = 6144;

    uint32_t id = 0;
    uint32_t subId = 0;
    uint32_t length = 0;
    uint32_t tag = 0;
    uint8_t data[kDataCapacity] = {};
};

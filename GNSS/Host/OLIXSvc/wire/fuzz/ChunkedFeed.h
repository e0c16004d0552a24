#pragma once
// Splits fuzz input into chunks: the first byte seeds the chunk sizes, the rest is the stream.
// Every delivered unit must lie within the parser's output record.
#include "Host/OLIXSvc/wire/PacketParser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

inline void FeedInChunks(PacketParser& parser, const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    uint32_t seed = data[0] | 1u;
    ++data;
    --size;
    size_t offset = 0;
    while (offset < size) {
        seed = seed * 1103515245u + 12345u;
        const size_t chunk = std::min<size_t>(size - offset, 1 + (seed >> 16) % 97);
        uint32_t consumed = 0;
        while (consumed < chunk) {
            const uint32_t before = consumed;
            const OLIXRawPacket* unit = parser.ParseData(data + offset + consumed, static_cast<uint32_t>(chunk - consumed), &consumed);
            if (unit && unit->length > OLIXRawPacket::kDataCapacity)
                std::abort();
            if (consumed == before || consumed > chunk)
                std::abort(); // a parser must take at least one byte of a non-empty chunk
        }
        offset += chunk;
    }
}

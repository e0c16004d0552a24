/*
 * Test helpers drive a PacketParser the way a port thread does. Feed splits a stream at absolute
 * offsets and keeps calling ParseData on each chunk until the chunk is taken, collecting every
 * delivered record.
 */
#include "FrameFeeding.h"

#include <gtest/gtest.h>

namespace feeding {

std::vector<Unit> Feed(PacketParser& parser, const Bytes& stream, const std::vector<size_t>& cuts)
{
    std::vector<Unit> units;
    size_t start = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(stream.size());
    for (size_t end : ends) {
        uint32_t consumed = 0;
        // Cuts must ascend and must not exceed stream.size(), or this difference wraps around.
        const uint32_t count = static_cast<uint32_t>(end - start);
        int calls = 0;
        while (consumed < count) {
            const uint32_t before = consumed;
            // ParseData adds the bytes it took to consumed, so the pointer and the count are
            // worked out again from the running total on each call.
            const OLIXRawPacket* unit = parser.ParseData(stream.data() + start + consumed, count - consumed, &consumed);
            // The record is copied into a Unit at once, so the result keeps no pointer into the
            // parser.
            if (unit)
                units.push_back({unit->id, unit->subId, Bytes(unit->data, unit->data + unit->length)});
            // calls grows only on calls that take nothing, and the third such call in a chunk ends
            // the feed instead of looping forever.
            if (consumed == before && ++calls > 2) {
                ADD_FAILURE() << "parser takes no bytes";
                return units;
            }
        }
        start = end;
    }
    return units;
}

std::vector<Unit> FeedByteByByte(PacketParser& parser, const Bytes& stream)
{
    std::vector<size_t> cuts;
    for (size_t i = 1; i < stream.size(); ++i)
        cuts.push_back(i);
    return Feed(parser, stream, cuts);
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace feeding

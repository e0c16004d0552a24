#pragma once
// Feeds byte streams to a stream parser the way a port thread does, and captures log lines.
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "Host/OLIXSvc/wire/PacketParser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace feeding {

using Bytes = std::vector<uint8_t>;

struct Unit {
    uint32_t id;
    uint32_t subId;
    Bytes data;
    bool operator==(const Unit&) const = default;
};

// Hands `stream` over in chunks that end at the given offsets (the rest as the last chunk),
// calling again after each delivered unit until the chunk is consumed.
std::vector<Unit> Feed(PacketParser& parser, const Bytes& stream, const std::vector<size_t>& cuts = {});
std::vector<Unit> FeedByteByByte(PacketParser& parser, const Bytes& stream);

Bytes Concat(std::initializer_list<Bytes> parts);

using LogCapture = ::LogCapture;

} // namespace feeding

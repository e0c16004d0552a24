/*
 * Wraps a hand-built payload in a heap raw packet under the packet's own id and parses it, checks
 * an encoded packet through the reference frame decoder, and reads the describe and log-name texts
 * through fixed buffers.
 */
#include "PayloadBytes.h"

#include "ReferenceDecoder.h"

#include <algorithm>

namespace payloadtest {

bool ParsePayload(COLIXPacketBase& packet, uint32_t subId, const Bytes& payload)
{
    auto raw = std::make_unique<OLIXRawPacket>();
    raw->id = packet.GetId();
    raw->subId = subId;
    raw->length = static_cast<uint32_t>(payload.size());
    std::copy(payload.begin(), payload.end(), raw->data);
    return packet.Parse(*raw);
}

Encoded EncodePacket(const COLIXPacketBase& packet)
{
    auto out = std::make_unique<OLIXRawPacket>();
    if (!packet.Encode(*out))
        return {};
    const auto frame = reference::DecodeModuleFrame(Bytes(out->data, out->data + out->length));
    // Only the low six bits of the encoded subId are held against the decoded one, so an encoded
    // 65 matches a decoded 1.
    if (!frame || frame->id != out->id || frame->subId != (out->subId & 63))
        return {};
    return {true, frame->id, frame->subId, frame->payload};
}

std::string DescribeText(const COLIXPacketBase& packet)
{
    char text[256];
    packet.Describe(text, sizeof text);
    return text;
}

std::string LogNameText(const COLIXPacketBase& packet)
{
    char text[32];
    packet.GetLogName(text, sizeof text);
    return text;
}

} // namespace payloadtest

/*
 * Plays the module's side of the command exchange. Take buffers the incoming bytes, cuts out whole
 * frames, reads each command, records its id and applies any fault set for that id. Answer maps
 * each command id to a reply. Uploaded settings are stored by packet, system code and satellite,
 * and are echoed back. Queries return the stored copy, or else the simulated sky's values or
 * defaults. Only a late fault gives a reply a delay.
 */
#include "Devices/ModuleResponder.h"

#include "Devices/ModuleFrameEncoder.h"
#include "Devices/ModuleNavigationPayloads.h"
#include "Devices/ModulePlatformPayloads.h"
#include "Devices/ModuleStatusPayloads.h"
#include "Devices/SimulatedSky.h"
#include "Platform/LittleEndian.h"

#include <algorithm>

namespace devices {

namespace {
// 0x80, id, sub-ID, two length bytes, at most 4089 payload bytes as sent, two checksum bytes, 0x80 0x01.
constexpr size_t kLongestFrame = 4098;

enum : uint8_t {
    kUtc = 7, kIono = 8, kAlmanac = 5, kEphemeris = 6, kAlmanacHealth = 10, kHealth = 15, kAck = 17, kPlatform = 18,
    kConfig = 19, kDgps = 22, kFeature = 23, kMask = 26, kRfPower = 28, kAntenna = 38,
};

std::vector<uint8_t> Ack(uint8_t id, uint8_t subId, bool accepted)
{
    // An accepted command carries reason 0, and a refused one carries the responder's refusal
    // reason.
    return EncodeModulePacket(AckPayload{id, subId, static_cast<uint8_t>(accepted ? 1 : 0),
        accepted ? 0 : ModuleResponder::kRefusalReason});
}

// A reported setting carries the reason (the first word) of the command that asked for it.
std::vector<uint8_t> WithReason(std::vector<uint8_t> payload, std::span<const uint8_t> command)
{
    // Copies at most four bytes, and fewer when the command or the reply is shorter.
    std::copy_n(command.begin(), std::min({size_t{4}, command.size(), payload.size()}), payload.begin());
    return payload;
}
} // namespace

std::vector<ModuleResponder::Reply> ModuleResponder::Take(std::span<const uint8_t> bytes)
{
    // Bytes of a frame split across reads wait in m_unread until the rest arrives. Only bytes up
    // to the end of the last whole frame are dropped.
    m_unread.insert(m_unread.end(), bytes.begin(), bytes.end());
    size_t consumed = 0;
    const auto frames = SplitModuleFrames(m_unread, &consumed);
    m_unread.erase(m_unread.begin(), m_unread.begin() + static_cast<std::ptrdiff_t>(consumed));
    if (m_unread.size() > kLongestFrame)
        m_unread.clear(); // no frame is this long: what is held is noise
    std::vector<Reply> replies;
    for (const auto& bytesOfFrame : frames) {
        const std::optional<ModuleFrame> command = ReadModuleFrame(bytesOfFrame);
        if (!command)
            continue;
        m_commands.push_back(command->id);
        // A command with no fault set gets eNone and no delay. Checking contains first keeps
        // operator[] from adding entries.
        const auto [fault, delayMs] = m_faults.contains(command->id) ? m_faults[command->id] : std::pair{Fault::eNone, 0u};
        if (fault == Fault::eSilent)
            continue;
        if (fault == Fault::eRefuse) {
            replies.push_back({0, Ack(command->id, command->subId, false)});
            continue;
        }
        std::optional<std::vector<uint8_t>> answer = Answer(command->id, command->subId, command->payload);
        if (!answer)
            continue;
        // A wrong fault swaps the real answer for an unrelated RF-power packet, but only for
        // commands that would have been answered.
        if (fault == Fault::eWrong)
            answer = EncodeModulePacket(RfPowerPayload{0, 1});
        // Flipping bit 2 keeps the frame's length but no longer matches its checksum.
        if (fault == Fault::eGarbled)
            (*answer)[answer->size() - 5] ^= 0x04; // the byte before the checksum
        replies.push_back({fault == Fault::eLate ? delayMs : 0, std::move(*answer)});
    }
    return replies;
}

void ModuleResponder::SetFault(uint8_t command, Fault fault, uint32_t delayMs)
{
    m_faults[command] = {fault, delayMs};
}

std::optional<std::vector<uint8_t>> ModuleResponder::Stored(uint8_t packetId, uint8_t code, uint8_t satellite) const
{
    const auto found = m_stored.find({packetId, {code, satellite}});
    if (found == m_stored.end())
        return std::nullopt;
    return found->second;
}

std::vector<uint8_t> ModuleResponder::StoredOr(uint8_t packetId, uint8_t code, uint8_t satellite,
    std::vector<uint8_t> fallback) const
{
    return Stored(packetId, code, satellite).value_or(std::move(fallback));
}

std::vector<uint8_t> ModuleResponder::ConfigEcho(uint8_t form, std::span<const uint8_t> command)
{
    ConfigPayload echo = m_config;
    echo.subId = form;
    return EncodeModuleFrame(kConfig, form, WithReason(PayloadBytes(echo), command));
}

std::optional<std::vector<uint8_t>> ModuleResponder::Answer(uint8_t id, uint8_t subId, const std::vector<uint8_t>& payload)
{
    const uint8_t satellite = payload.empty() ? 0 : payload[0];
    const uint8_t systemIndex = payload.size() < 2 ? 0 : payload[1];
    // Stores the command's payload as it came, replacing any earlier one under the same packet id,
    // code and key.
    const auto keep = [&](uint8_t packetId, uint8_t code, uint8_t key) { m_stored[{packetId, {code, key}}] = payload; };
    switch (id) {
    case 101: keep(kUtc, 0, 0); return EncodeModuleFrame(kUtc, 0, payload);
    case 102: keep(kIono, 0, 0); return EncodeModuleFrame(kIono, 0, payload);
    case 103:
        // Almanac and ephemeris uploads are keyed by their first byte, so an empty one is refused.
        if (payload.empty())
            return Ack(id, subId, false);
        keep(kAlmanac, subId, satellite);
        return EncodeModuleFrame(kAlmanac, subId, payload);
    case 104: keep(kAlmanacHealth, 0, 0); return EncodeModuleFrame(kAlmanacHealth, 0, payload);
    case 107:
        // A configuration that the config record does not take is refused and leaves m_configured
        // unchanged. One it takes is echoed in the requested form.
        if (!m_config.Take(subId, payload))
            return Ack(id, subId, false);
        m_configured = true;
        return ConfigEcho(subId, payload);
    // The DGPS setting is echoed with the command's sub-ID but stored under code 0, which is where
    // query 209 looks for it.
    case 108: keep(kDgps, 0, 0); return EncodeModuleFrame(kDgps, subId, payload);
    case 109: keep(kFeature, 0, 0); return std::nullopt;
    case 116: keep(kMask, satellite, 0); return std::nullopt;
    case 117: return Ack(id, subId, true);
    case 118:
        // The interval is the 16-bit little-endian word at offset 8. Shorter payloads leave it
        // unchanged.
        if (payload.size() >= 10)
            m_intervalMs = plat::LoadLe<uint16_t>(&payload[8]);
        return std::nullopt;
    case 121:
        if (payload.empty())
            return Ack(id, subId, false);
        keep(kEphemeris, subId, satellite);
        return EncodeModuleFrame(kEphemeris, subId, payload);
    case 127: keep(kAntenna, 0, 0); return std::nullopt;
    case 201: return EncodeModulePacket(m_sky ? m_sky->Health() : HealthPayload{{1, 0, 0, 0}, 0, 0, 0, 0});
    // A stored upload takes precedence over the sky's values. With no sky, a default-built record
    // answers.
    case 202: return EncodeModuleFrame(kUtc, 0, StoredOr(kUtc, 0, 0, PayloadBytes(m_sky ? m_sky->Utc() : UtcPayload{})));
    case 203: return EncodeModuleFrame(kIono, 0, StoredOr(kIono, 0, 0, PayloadBytes(m_sky ? m_sky->Iono() : IonoPayload{})));
    case 204: {
        AlmanacPayload own;
        // The fallback carries the query's own satellite and system index, so even without a sky
        // the reply names what was asked for.
        own.subId = subId, own.satellite = satellite, own.systemIndex = systemIndex;
        if (m_sky)
            own = m_sky->AlmanacOf(subId, systemIndex, satellite);
        return EncodeModuleFrame(kAlmanac, subId, StoredOr(kAlmanac, subId, satellite, PayloadBytes(own)));
    }
    case 205: {
        const AlmanacHealthPayload own = m_sky ? m_sky->AlmanacHealth() : AlmanacHealthPayload{};
        return EncodeModuleFrame(kAlmanacHealth, 0, StoredOr(kAlmanacHealth, 0, 0, PayloadBytes(own)));
    }
    case 206: {
        EphemerisPayload own;
        own.subId = subId, own.satellite = satellite, own.systemIndex = systemIndex;
        if (m_sky)
            own = m_sky->EphemerisOf(subId, systemIndex, satellite);
        return EncodeModuleFrame(kEphemeris, subId, StoredOr(kEphemeris, subId, satellite, PayloadBytes(own)));
    }
    case 207:
        return EncodeModuleFrame(kPlatform, subId, PayloadBytes(m_sky ? m_sky->Platform() : VirtualModulePlatform()));
    case 208: return ConfigEcho(subId, payload);
    // The reply is the stored upload or a default record, with its first four bytes replaced by
    // the query's reason.
    case 209: return EncodeModuleFrame(kDgps, 0, WithReason(StoredOr(kDgps, 0, 0, PayloadBytes(DgpsConfigPayload{})), payload));
    case 215: return Ack(id, subId, true);
    default: return std::nullopt;
    }
}

} // namespace devices

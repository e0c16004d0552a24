#pragma once
// How the virtual module answers the commands the service sends it (ids 101 to 127 carry data or
// settings, 201 to 220 ask for data or act). It keeps the configuration, the almanacs, ephemerides
// and other navigation data it is given, and answers a command with the packet the service awaits
// for it: the stored or current packet, the configuration echo in the form asked, or an
// acknowledgement. Commands for which the service awaits nothing get no answer, since an
// acknowledgement nobody waits for would be taken for another command's. Each command id can be
// set to misbehave. Given a sky, it answers from it what it was not given: health, UTC, ionosphere,
// almanacs, ephemerides and its platform.
#include "Devices/ModuleConfigPayloads.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace devices {

class SimulatedSky;

class ModuleResponder {
public:
    enum class Fault {
        eNone,
        eSilent,  // no answer
        eRefuse,  // an acknowledgement that rejects the command, in place of the answer
        eLate,    // the answer, after the fault's delay
        eWrong,   // another packet than the one awaited (an RF power report)
        eGarbled, // the answer with one payload byte spoiled, so its checksum fails
    };
    // The reason of a refusing acknowledgement.
    static constexpr uint32_t kRefusalReason = 1;

    struct Reply {
        uint32_t delayMs = 0;
        std::vector<uint8_t> frame;
    };

    // Takes the next bytes from the service and returns the answers to the commands they complete,
    // in order. Bytes of an unfinished frame wait for the rest; frames that fail their checksum are
    // ignored, as a module ignores them.
    std::vector<Reply> Take(std::span<const uint8_t> bytes);

    void SetFault(uint8_t command, Fault fault, uint32_t delayMs = 0);
    // The sky the answers come from (it must outlive every use); none: the answers are fixed.
    void UseSky(const SimulatedSky* sky) { m_sky = sky; }

    // Whether the service has sent a configuration (107) that was taken.
    bool Configured() const { return m_configured; }
    // The measurement interval of the last aiding command (118), in milliseconds.
    std::optional<uint32_t> MeasurementIntervalMs() const { return m_intervalMs; }

    const ConfigPayload& Configuration() const { return m_config; }
    // The payload last given or stored under a packet id and key: for almanacs (5) and ephemerides
    // (6) the key is {module system code, satellite number}; for satellite masks (26) {system, 0};
    // for the others {0, 0}.
    std::optional<std::vector<uint8_t>> Stored(uint8_t packetId, uint8_t code = 0, uint8_t satellite = 0) const;
    // The ids of the commands read, in order.
    const std::vector<uint8_t>& Commands() const { return m_commands; }

private:
    using Key = std::pair<uint8_t, std::pair<uint8_t, uint8_t>>;
    // The answer a faultless module gives; none for a command that awaits nothing.
    std::optional<std::vector<uint8_t>> Answer(uint8_t id, uint8_t subId, const std::vector<uint8_t>& payload);
    std::vector<uint8_t> StoredOr(uint8_t packetId, uint8_t code, uint8_t satellite, std::vector<uint8_t> fallback) const;
    // The configuration in the form asked.
    std::vector<uint8_t> ConfigEcho(uint8_t form, std::span<const uint8_t> command);

    std::vector<uint8_t> m_unread;
    ConfigPayload m_config;
    std::map<Key, std::vector<uint8_t>> m_stored;
    std::map<uint8_t, std::pair<Fault, uint32_t>> m_faults;
    std::vector<uint8_t> m_commands;
    const SimulatedSky* m_sky = nullptr;
    bool m_configured = false;
    std::optional<uint32_t> m_intervalMs;
};

} // namespace devices

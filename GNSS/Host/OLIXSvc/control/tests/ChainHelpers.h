#pragma once
// Module frames the control tests' scripted module sends, and the start-up transcript they expect.
#include "Devices/ModuleFrameEncoder.h"
#include "Devices/ModuleNavigationPayloads.h"
#include "Devices/ModulePayloadWriter.h"
#include "Devices/ModulePlatformPayloads.h"
#include "Devices/ModuleStatusPayloads.h"

#include <cstdint>
#include <vector>

namespace controltest {

// Platform capability bits of the satellite systems.
constexpr uint32_t kGps = 0x01, kGlonass = 0x02, kGalileo = 0x04, kBeiDou = 0x08, kQzss = 0x10, kSbas = 0x20;
constexpr uint32_t kAllSystems = kGps | kGlonass | kGalileo | kBeiDou | kQzss | kSbas;

inline std::vector<uint8_t> HealthFrame()
{
    return devices::EncodeModulePacket(devices::HealthPayload{});
}

inline std::vector<uint8_t> PlatformFrame(uint32_t capabilities)
{
    devices::PlatformPayload platform = devices::VirtualModulePlatform();
    platform.capabilities = capabilities;
    return devices::EncodeModulePacket(platform);
}

// The answer of a module that holds no almanac of the satellite asked for: one of no satellite.
inline std::vector<uint8_t> NoAlmanacFrame(uint8_t subId, uint8_t systemIndex)
{
    devices::AlmanacPayload none;
    none.subId = subId, none.satellite = 0, none.systemIndex = systemIndex;
    return devices::EncodeModulePacket(none);
}

// The commands from the module's first packet to the running state: the first-packet setup, the
// platform request, the download, the data requests and one almanac and one ephemeris request per
// satellite of the systems used, then the end of the download. `savedAlmanacs` are sent between the
// two request walks.
inline std::vector<uint8_t> StartupTranscript(uint32_t satellites, uint32_t savedAlmanacs = 0)
{
    std::vector<uint8_t> ids = {114, 117, 207, 114, 118, 107, 201, 108, 109, 127, 116, 116, 116, 116, 116, 116,
        203, 202, 205};
    ids.insert(ids.end(), satellites, 204);
    ids.insert(ids.end(), savedAlmanacs, 103);
    ids.insert(ids.end(), satellites, 206);
    ids.push_back(114);
    return ids;
}

// The commands of one run, without the keep-alive requests that silence between packets may add.
inline std::vector<uint8_t> WithoutKeepAlive(const std::vector<devices::ModuleFrame>& commands, size_t from)
{
    std::vector<uint8_t> ids;
    for (size_t i = from; i < commands.size(); ++i)
        if (commands[i].id != 215)
            ids.push_back(commands[i].id);
    return ids;
}

} // namespace controltest

#pragma once
// The six serial settings of a port that clients read and change, and the fixed role flags of the
// ports (the port configuration gives them; no file can change them).
#include "Host/OLIXSvc/comms/PortEntry.h"

#include <cstdint>

struct CommPortSettings {
    uint32_t portNumber = 0;
    uint32_t baudIndex = 11;
    uint32_t dataBitsIndex = 3;
    uint32_t parityIndex = 0;
    uint32_t stopBitsIndex = 0;
    uint32_t flowControl = 0;
    bool operator==(const CommPortSettings&) const = default;
};

inline CommPortSettings SettingsOf(const PortEntry& entry)
{
    return {entry.portNumber, entry.baudIndex, entry.dataBitsIndex, entry.parityIndex, entry.stopBitsIndex,
        entry.flowControl};
}

inline void ApplySettings(PortEntry& entry, const CommPortSettings& settings)
{
    entry.portNumber = settings.portNumber;
    entry.baudIndex = settings.baudIndex;
    entry.dataBitsIndex = settings.dataBitsIndex;
    entry.parityIndex = settings.parityIndex;
    entry.stopBitsIndex = settings.stopBitsIndex;
    entry.flowControl = settings.flowControl;
}

enum PortFlag : uint32_t {
    ePortFlagModule = 0x1,        // the GNSS module's data port
    ePortFlagPartner = 0x2,       // cross-connected with the module port in passthrough mode
    ePortFlagNotSaved = 0x4,      // never saved in "CommsPortOpt"
    ePortFlagLazy = 0x8,          // opened by the communication manager's own thread
    ePortFlagDetect = 0x20,       // a client's choice of no input protocol becomes Detect
    ePortFlagClientLocked = 0x40, // clients may not change the port's settings
    ePortFlag80 = 0x80,
    ePortFlagBoot = 0x100,        // the module's boot port
    ePortFlagReducedNMEA = 0x200, // a reduced default NMEA sentence set
    ePortFlagMirror = 0x400,      // receives a copy of the module stream in host mode
};

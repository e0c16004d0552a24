#pragma once
// The settings of one configured port as the communication manager keeps them: the serial settings
// (indices into the tables of the port configuration), the port's type, its protocols, its index,
// its device prefix and its fixed role flags.
#include <cstdint>

// The six serial settings that clients read and change.
struct CommPortSettings {
    uint32_t portNumber = 0;
    uint32_t baudIndex = 11;
    uint32_t dataBitsIndex = 3;
    uint32_t parityIndex = 0;
    uint32_t stopBitsIndex = 0;
    uint32_t flowControl = 0;
    bool operator==(const CommPortSettings&) const = default;
};

enum PortType : uint32_t {
    ePortNone = 0,
    ePortSerial = 1,
    ePortRTDX = 2,
    ePortGPSer2 = 3,
    ePortFile = 4,
};

// Fixed roles of the ports; no file can change them.
enum PortFlag : uint32_t {
    ePortFlagModule = 0x1,         // the GNSS module's data port
    ePortFlagPartner = 0x2,        // cross-connected with the module port in passthrough mode
    ePortFlagNotSaved = 0x4,       // never saved in "CommsPortOpt"
    ePortFlagLazy = 0x8,           // opened by the communication manager's own thread
    ePortFlagDetect = 0x20,        // a client's choice of no input protocol becomes Detect
    ePortFlagClientLocked = 0x40,  // clients may not change the port's settings
    ePortFlag80 = 0x80,
    ePortFlagBoot = 0x100,         // the module's boot port
    ePortFlagReducedNMEA = 0x200,  // a reduced default NMEA sentence set
    ePortFlagMirror = 0x400,       // receives a copy of the module stream in host mode
};

struct CommPortEntry {
    CommPortSettings serial;
    uint32_t portType = ePortNone;
    uint32_t inputProtocol = 0;
    uint32_t outputProtocol = 0;
    uint32_t portIndex = 0;
    char devicePrefix[8] = "COM";
    uint32_t flags = 0;
};

constexpr uint32_t kMaxCommPorts = 8;

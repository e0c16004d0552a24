#pragma once
// The settings of one port as the port configuration gives them, and the index tables by which
// those settings are stored (bit rate, data bits, parity, stop bits).
#include <cstdint>

enum PortType : uint32_t {
    ePortTypeNone = 0,
    ePortTypeSerial = 1,
    ePortTypeRTDX = 2,
    ePortTypeGPSer2 = 3, // a channel of the board driver
    ePortTypeFile = 4,
};

enum FlowControl : uint32_t {
    eFlowNone = 0,
    eFlowRtsCts = 1,
    eFlowTxXonXoff = 2,
    eFlowTxXany = 4,
    eFlowRxXonXoff = 8,
};

constexpr uint32_t kPortCount = 8;
constexpr uint32_t kNoPort = 65535;
constexpr uint32_t kDevicePrefixSize = 8; // 7 characters and the terminating zero

struct PortEntry {
    uint32_t portNumber;     // the n of the device name
    uint32_t baudIndex;      // into kBaudRates
    uint32_t dataBitsIndex;  // 0..3 for 5..8 data bits
    uint32_t parityIndex;    // 0 none, 1 odd, 2 even, 3 mark, 4 space, 5 unrecognised (opens as none)
    uint32_t stopBitsIndex;  // 0 one, 1 two
    uint32_t flowControl;    // FlowControl; stored and reported, never applied to a driver
    uint32_t portType;       // PortType
    uint32_t inputProtocol;  // one ProtocolMask bit, 0 none
    uint32_t outputProtocol; // one ProtocolMask bit, 0 none
    uint32_t portIndex;      // fixed: the entry's position in the port table
    char devicePrefix[kDevicePrefixSize];
    uint32_t portFlags;      // fixed: PortFlags
};

constexpr uint32_t kBaudRates[] = {0, 110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800};
constexpr uint32_t kBaudIndexCount = sizeof kBaudRates / sizeof kBaudRates[0];
constexpr uint32_t kBaudIndex9600 = 7;
constexpr uint32_t kBaudIndex38400 = 9;
constexpr uint32_t kBaudIndex115200 = 11;

// The line codes of a serial open for stored indices; an index out of range gives the nearest
// sound value (no rate, 8 data bits, no parity, one stop bit).
inline uint32_t BaudRateOf(uint32_t baudIndex) { return baudIndex < kBaudIndexCount ? kBaudRates[baudIndex] : 0; }
inline uint8_t DataBitsOf(uint32_t dataBitsIndex) { return dataBitsIndex < 4 ? static_cast<uint8_t>(5 + dataBitsIndex) : 8; }
inline uint8_t ParityCodeOf(uint32_t parityIndex) { return parityIndex <= 4 ? static_cast<uint8_t>(parityIndex) : 0; }
inline uint8_t StopBitsCodeOf(uint32_t stopBitsIndex) { return stopBitsIndex == 1 ? 2 : 0; }

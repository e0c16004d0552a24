#pragma once
// The client-changeable settings of the ports as they are kept in "CommsPortOpt": one 20-byte
// little-endian record per port,
//   u32 port index | u32 baud index | u8 data bits | u8 parity | u8 stop bits | u8 flow control |
//   u32 input protocol | u32 output protocol
// Every value is checked against its table on reading, so that a damaged file can never put an
// index past the end of a table.
#include <cstdint>

struct PortOptionRecord {
    uint32_t portIndex;
    uint32_t baudIndex;
    uint8_t dataBitsIndex;
    uint8_t parityIndex;
    uint8_t stopBitsIndex;
    uint8_t flowControl;
    uint32_t inputProtocol;
    uint32_t outputProtocol;
    bool operator==(const PortOptionRecord&) const = default;
};

constexpr uint32_t kPortOptionRecordSize = 20;
constexpr uint32_t kMaxPortOptionRecords = 8;

// Writes `count` records (at most 8) to `out`; returns the bytes written.
uint32_t EncodePortOptions(const PortOptionRecord* records, uint32_t count, uint8_t* out);
// Reads the records of `data`; false when its length is not a multiple of 20, it holds more than
// 8 records, or a value lies outside its table. The port index is the caller's to check.
bool DecodePortOptions(const uint8_t* data, uint32_t length, PortOptionRecord* records, uint32_t& count);

// Whether each serial setting lies in its table: baud 0..13, data bits 0..3, parity 0..5, stop bits
// 0..1, flow control 0, 1, 2, 4 or 8.
bool AreValidSerialSettings(uint32_t baudIndex, uint32_t dataBitsIndex, uint32_t parityIndex, uint32_t stopBitsIndex,
    uint32_t flowControl);
// The serial settings as above, and a protocol that a configuration can name (or none).
bool IsValidPortSetting(const PortOptionRecord& record);
bool IsConfigurableProtocol(uint32_t protocol);

#pragma once
// The port that a request's port byte names (NMEA options 0x7A07, 0x7AC0, 0x7AC6 and port
// configuration 0xBC), and whether a client's set form may change it.
#include <cstdint>
#include <optional>

class CCommInterface;
class CRefusalLog;
class CZEMPPacket;

// 255 names the requesting port; for the NMEA option requests 254 names port 1 when the request
// came from port 0 and port 0 otherwise; any other value the port of that number. Nothing for a
// request without a port byte.
std::optional<uint32_t> PortNamedBy(const CZEMPPacket& request);

// The port a set form may change, or nothing (with its line in `refusals`) when no such port exists
// or the port is closed to the request: the NMEA options of a port with configuration flag 0x200;
// the settings (0xBC) of a locked port (flag 0x40), of the module's port and of its boot port, so
// that no client cuts the receiver off its module. Queries and requests without a port byte give
// nothing and log nothing.
std::optional<uint32_t> PortToChange(const CZEMPPacket& request, CCommInterface& comm, CRefusalLog& refusals);

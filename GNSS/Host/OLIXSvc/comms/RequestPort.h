#pragma once
// The port that a request's port byte names (NMEA options 0x7A07, 0x7AC0, 0x7AC6 and port
// configuration 0xBC). A client may ask about any port, but change only its own: a set form that
// names another port is refused.
#include <cstdint>
#include <optional>

class CRefusalLog;
class CZEMPPacket;

struct RequestPort {
    uint32_t port;
    bool own; // the requesting port itself
};

// 255 names the requesting port; for the NMEA option requests 254 names port 1 when the request
// came from port 0 and port 0 otherwise; any other value the port of that number. Nothing for a
// request without a port byte.
std::optional<RequestPort> PortNamedBy(const CZEMPPacket& request);

// The port a set form may change, or nothing (with its line in `refusals`) when the request names
// another client's port. Queries and requests without a port byte give nothing and log nothing.
std::optional<uint32_t> PortToChange(const CZEMPPacket& request, CRefusalLog& refusals);

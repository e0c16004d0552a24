/*
 * Both functions find the port byte with PortByteOf, which tries each field layout that carries
 * one. Resolve then maps that byte to a port number relative to the request's source port.
 * PortNamedBy stops after that mapping. PortToChange also requires a set request and checks the
 * port against the interface's flags and its module and boot ports, logging each refusal.
 */
#include "Host/OLIXSvc/comms/RequestPort.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/core/RefusalLog.h"

namespace {

constexpr uint8_t kRequestingPort = 255;
constexpr uint8_t kOtherOfFirstTwo = 254;

struct PortByte {
    uint8_t value;
    bool nmea; // one of the NMEA option requests
};

std::optional<PortByte> PortByteOf(const CZEMPPacket& request)
{
    if (const auto* f = request.FieldsAs<ZEMPNMEAOptions>())
        return PortByte{f->port, true};
    if (const auto* f = request.FieldsAs<ZEMPNMEAIntervalMask>())
        return PortByte{f->port, true};
    if (const auto* f = request.FieldsAs<ZEMPNMEAFormatOptions>())
        return PortByte{f->port, true};
    if (const auto* f = request.FieldsAs<ZEMPPortConfig>())
        return PortByte{f->port, false};
    return std::nullopt;
}

uint32_t Resolve(PortByte byte, uint32_t source)
{
    if (byte.value == kRequestingPort)
        return source;
    // For example, an NMEA request with 254 from port 3 gives port 0, and from port 0 gives port
    // 1. A port configuration request with 254 gives port 254.
    if (byte.nmea && byte.value == kOtherOfFirstTwo)
        return source == 0 ? 1 : 0;
    return byte.value;
}

} // namespace

std::optional<uint32_t> PortNamedBy(const CZEMPPacket& request)
{
    const std::optional<PortByte> byte = PortByteOf(request);
    if (!byte)
        return std::nullopt;
    return Resolve(*byte, request.GetSourcePort());
}

std::optional<uint32_t> PortToChange(const CZEMPPacket& request, CCommInterface& comm, CRefusalLog& refusals)
{
    const std::optional<PortByte> byte = PortByteOf(request);
    if (!byte || request.GetCategory() != eCategorySetRequest)
        return std::nullopt;
    const uint32_t source = request.GetSourcePort();
    const uint32_t port = Resolve(*byte, source);
    // A port that IsValidPort rejects is refused before any of its flags are read, since || stops
    // at the first true term.
    const bool closed = !comm.IsValidPort(port)
        || (byte->nmea ? comm.GetPortFlag200(port)
                       : comm.GetPortFlag40(port) || port == comm.GetModulePortIndex() || port == comm.GetBootPortIndex());
    if (closed) {
        refusals.Refuse(source, request.GetId(), "ZEMP 0x%X: settings of port %u refused to port %u",
            static_cast<unsigned>(request.GetId()), static_cast<unsigned>(port), static_cast<unsigned>(source));
        return std::nullopt;
    }
    return port;
}

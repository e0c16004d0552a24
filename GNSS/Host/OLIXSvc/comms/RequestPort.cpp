#include "Host/OLIXSvc/comms/RequestPort.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/core/RefusalLog.h"

namespace {

constexpr uint8_t kRequestingPort = 255;
constexpr uint8_t kOtherOfFirstTwo = 254;

// The port byte, and whether the request is one of the NMEA options.
std::optional<std::pair<uint8_t, bool>> PortByteOf(const CZEMPPacket& request)
{
    if (const auto* f = request.FieldsAs<ZEMPNMEAOptions>())
        return std::pair{f->port, true};
    if (const auto* f = request.FieldsAs<ZEMPNMEAIntervalMask>())
        return std::pair{f->port, true};
    if (const auto* f = request.FieldsAs<ZEMPNMEAFormatOptions>())
        return std::pair{f->port, true};
    if (const auto* f = request.FieldsAs<ZEMPPortConfig>())
        return std::pair{f->port, false};
    return std::nullopt;
}

} // namespace

std::optional<uint32_t> PortNamedBy(const CZEMPPacket& request)
{
    const auto portByte = PortByteOf(request);
    if (!portByte)
        return std::nullopt;
    const auto [value, nmea] = *portByte;
    const uint32_t source = request.GetSourcePort();
    if (value == kRequestingPort)
        return source;
    if (nmea && value == kOtherOfFirstTwo)
        return source == 0 ? 1u : 0u;
    return value;
}

std::optional<uint32_t> PortToChange(const CZEMPPacket& request, CCommInterface& comm, CRefusalLog& refusals)
{
    const std::optional<uint32_t> named = PortNamedBy(request);
    if (!named || request.GetCategory() != eCategorySetRequest)
        return std::nullopt;
    const uint32_t port = *named;
    const bool nmea = PortByteOf(request)->second;
    const bool closed = !comm.IsValidPort(port)
        || (nmea ? comm.GetPortFlag200(port)
                 : comm.GetPortFlag40(port) || port == comm.GetModulePortIndex() || port == comm.GetBootPortIndex());
    if (closed) {
        refusals.Refuse(request.GetSourcePort(), request.GetId(), "ZEMP 0x%X: settings of port %u refused to port %u", static_cast<unsigned>(request.GetId()),
            static_cast<unsigned>(port), static_cast<unsigned>(request.GetSourcePort()));
        return std::nullopt;
    }
    return port;
}

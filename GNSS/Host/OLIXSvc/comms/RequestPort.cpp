#include "Host/OLIXSvc/comms/RequestPort.h"

#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/core/RefusalLog.h"

namespace {

constexpr uint8_t kRequestingPort = 255;
constexpr uint8_t kOtherOfFirstTwo = 254;

} // namespace

std::optional<RequestPort> PortNamedBy(const CZEMPPacket& request)
{
    uint8_t portByte = 0;
    bool nmea = true;
    if (const auto* f = request.FieldsAs<ZEMPNMEAOptions>()) {
        portByte = f->port;
    } else if (const auto* f = request.FieldsAs<ZEMPNMEAIntervalMask>()) {
        portByte = f->port;
    } else if (const auto* f = request.FieldsAs<ZEMPNMEAFormatOptions>()) {
        portByte = f->port;
    } else if (const auto* f = request.FieldsAs<ZEMPPortConfig>()) {
        portByte = f->port;
        nmea = false;
    } else {
        return std::nullopt;
    }
    const uint32_t source = request.GetSourcePort();
    uint32_t port = portByte;
    if (portByte == kRequestingPort)
        port = source;
    else if (nmea && portByte == kOtherOfFirstTwo)
        port = source == 0 ? 1 : 0;
    return RequestPort{port, port == source};
}

std::optional<uint32_t> PortToChange(const CZEMPPacket& request, CRefusalLog& refusals)
{
    const std::optional<RequestPort> named = PortNamedBy(request);
    if (!named || request.GetCategory() != eCategorySetRequest)
        return std::nullopt;
    if (!named->own) {
        refusals.Refuse("ZEMP 0x%X: settings of port %u refused to port %u", static_cast<unsigned>(request.GetId()),
            static_cast<unsigned>(named->port), static_cast<unsigned>(request.GetSourcePort()));
        return std::nullopt;
    }
    return named->port;
}

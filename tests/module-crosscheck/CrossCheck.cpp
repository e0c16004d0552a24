/*
 * Turns one encoded module frame into the service's packet object, adding a test failure and
 * returning null when the frame is not consumed exactly or the packet fails to parse.
 */
#include "CrossCheck.h"

#include "Host/OLIXSvc/module-protocol/ModulePacketTable.h"
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"

namespace crosscheck {

std::unique_ptr<COLIXPacketBase> ServicePacket(const std::vector<uint8_t>& frame)
{
    OLIXPacketParser parser;
    uint32_t consumed = 0;
    const OLIXRawPacket* raw = parser.ParseData(frame.data(), static_cast<uint32_t>(frame.size()), &consumed);
    // A frame with bytes left over after the packet counts as not read whole.
    if (!raw || consumed != frame.size()) {
        ADD_FAILURE() << "frame of id " << int(frame.at(1)) << " not read whole";
        return nullptr;
    }
    auto packet = CreateModulePacket(raw->id);
    if (!packet || !packet->Parse(*raw)) {
        ADD_FAILURE() << "packet " << raw->id << "/" << raw->subId << " (" << raw->length << " bytes) does not parse";
        return nullptr;
    }
    return packet;
}

} // namespace crosscheck

#include "TestEndpoints.h"

#include "Host/OLIXSvc/comms/PacketKind.h"

#include <cstring>

namespace olixtest {

std::vector<TestEndpoint*>& MadeEndpoints()
{
    static std::vector<TestEndpoint*> endpoints;
    return endpoints;
}

std::unique_ptr<CCommEndpoint> MakeTestEndpoint()
{
    auto endpoint = std::make_unique<TestEndpoint>();
    MadeEndpoints().push_back(endpoint.get());
    return endpoint;
}

namespace {
CommPortEntry Entry(const char* prefix, uint32_t number, uint32_t type, uint32_t in, uint32_t out, uint32_t baud,
    uint32_t parity, uint32_t flags)
{
    CommPortEntry entry;
    std::strncpy(entry.devicePrefix, prefix, sizeof entry.devicePrefix - 1);
    entry.serial = {number, baud, 3, parity, 0, 0};
    entry.portType = type;
    entry.inputProtocol = in;
    entry.outputProtocol = out;
    entry.flags = flags;
    return entry;
}
} // namespace

std::array<CommPortEntry, 8> DefaultPortTable()
{
    return {
        Entry("COM", 3, ePortGPSer2, eProtocolZEMP, eProtocolZEMP, 9, 0, 0x42),
        Entry("COM", 2, ePortGPSer2, eProtocolNone, eProtocolNMEA, 9, 0, 0x40),
        Entry("COM", 4, ePortGPSer2, eProtocolRTCM, eProtocolNone, 9, 0, 0x40),
        Entry("GNP", 5, ePortGPSer2, eProtocolNone, eProtocolNMEA, 9, 0, 0x240),
        Entry("OLIX", 1, ePortNone, eProtocolNone, eProtocolNone, 9, 0, 0x400),
        Entry("COM", 2, ePortNone, eProtocolNone, eProtocolNone, 9, 0, 0),
        Entry("COM", 3, ePortNone, eProtocolNone, eProtocolNone, 9, 0, 0),
        Entry("IUA", 2, ePortSerial, eProtocolOLIX, eProtocolOLIX, 12, 1, 0x101),
    };
}

} // namespace olixtest

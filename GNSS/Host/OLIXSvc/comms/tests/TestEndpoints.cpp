/*
 * Creates in-memory test endpoints and records each one in a shared list, so tests can reach the
 * endpoints the manager made, and builds the default eight-entry port table that the tests start
 * from.
 */
#include "TestEndpoints.h"

#include "Host/OLIXSvc/wire/PacketKind.h"

#include <cstring>

namespace olixtest {

std::vector<TestEndpoint*>& MadeEndpoints()
{
    // A function-local static, so it is built on first use; it holds raw pointers it does not own
    // and is never cleared here.
    static std::vector<TestEndpoint*> endpoints;
    return endpoints;
}

std::unique_ptr<CCommEndpoint> MakeTestEndpoint()
{
    auto endpoint = std::make_unique<TestEndpoint>();
    // The pointer is recorded before ownership moves to the caller.
    MadeEndpoints().push_back(endpoint.get());
    return endpoint;
}

namespace {
PortEntry Entry(const char* prefix, uint32_t number, uint32_t type, uint32_t in, uint32_t out, uint32_t baud,
    uint32_t parity, uint32_t flags)
{
    PortEntry entry{};
    // Copying at most size minus one bytes keeps the zeroed last byte, so the prefix always ends
    // in a terminator.
    std::strncpy(entry.devicePrefix, prefix, sizeof entry.devicePrefix - 1);
    ApplySettings(entry, {number, baud, 3, parity, 0, 0});
    entry.portType = type;
    entry.inputProtocol = in;
    entry.outputProtocol = out;
    entry.portFlags = flags;
    return entry;
}
} // namespace

std::array<PortEntry, 8> DefaultPortTable()
{
    // An entry's position in the array is its port index.
    return {
        Entry("COM", 3, ePortTypeGPSer2, eProtocolZEMP, eProtocolZEMP, 9, 0, 0x42),
        Entry("COM", 2, ePortTypeGPSer2, eProtocolNone, eProtocolNMEA, 9, 0, 0x40),
        Entry("COM", 4, ePortTypeGPSer2, eProtocolRTCM, eProtocolNone, 9, 0, 0x40),
        Entry("GNP", 5, ePortTypeGPSer2, eProtocolNone, eProtocolNMEA, 9, 0, 0x240),
        Entry("OLIX", 1, ePortTypeNone, eProtocolNone, eProtocolNone, 9, 0, 0x400),
        Entry("COM", 2, ePortTypeNone, eProtocolNone, eProtocolNone, 9, 0, 0),
        Entry("COM", 3, ePortTypeNone, eProtocolNone, eProtocolNone, 9, 0, 0),
        Entry("IUA", 2, ePortTypeSerial, eProtocolOLIX, eProtocolOLIX, 12, 1, 0x101),
    };
}

} // namespace olixtest

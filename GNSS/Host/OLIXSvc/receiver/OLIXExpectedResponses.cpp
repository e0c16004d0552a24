/*
 * Maps each module command id to the response packet the sender waits for, and sorts
 * acknowledgement reasons into accepting and refusing. LookupExpectedResponse scans a fixed table;
 * the sender arms its result and SendPacket counts it, so a command missing from the table is sent
 * once with no wait.
 */
#include "Host/OLIXSvc/receiver/OLIXExpectedResponses.h"

#include "Host/OLIXSvc/receiver/OLIXCommandId.h"

namespace {

// Module packet ids of the responses.
constexpr uint8_t kAlmanac = 5;
constexpr uint8_t kNav = 6;
constexpr uint8_t kUTC = 7;
constexpr uint8_t kIono = 8;
constexpr uint8_t kAlmanacHealth = 10;
constexpr uint8_t kHealth = 15;
constexpr uint8_t kPlatform = 18;
constexpr uint8_t kConfig = 19;
constexpr uint8_t kDGPSConfig = 22;

struct Entry {
    uint8_t command;
    uint8_t response;
    bool sameSubId; // the response carries the command's sub-ID, else sub-ID 0
};

// A DGPS configuration sent (108) is echoed under its own sub-ID, one asked for (209) under 0.
constexpr Entry kEntries[] = {
    {eOLIXSendUTC, kUTC, false},
    {eOLIXSendIono, kIono, false},
    {eOLIXSendAlmanac, kAlmanac, true},
    {eOLIXSendAlmanacHealth, kAlmanacHealth, false},
    {eOLIXSendConfig, kConfig, true},
    {eOLIXSendDGPSConfig, kDGPSConfig, true},
    {eOLIXDiagConfig, kOLIXAckId, false},
    {eOLIXSendNav, kNav, true},
    {eOLIXRequestHealth, kHealth, false},
    {eOLIXRequestUTC, kUTC, false},
    {eOLIXRequestIono, kIono, false},
    {eOLIXRequestAlmanac, kAlmanac, true},
    {eOLIXRequestAlmanacHealth, kAlmanacHealth, false},
    {eOLIXRequestNav, kNav, true},
    {eOLIXRequestPlatform, kPlatform, true},
    {eOLIXRequestConfig, kConfig, true},
    {eOLIXRequestDGPSConfig, kDGPSConfig, false},
    {eOLIXKeepAlive, kOLIXAckId, false},
};

} // namespace

// The first matching row wins; e.g. 204 under sub-ID 3 gives {5, 3}, 209 under 5 gives {22, 0},
// and an unlisted id gives {0, 0}.
OLIXExpectedResponse LookupExpectedResponse(uint8_t commandId, uint8_t commandSubId)
{
    for (const Entry& entry : kEntries)
        if (entry.command == commandId)
            return {entry.response, entry.sameSubId ? commandSubId : uint8_t{0}};
    return {0, 0};
}

bool IsAcceptingAckReason(uint32_t reason)
{
    // Reasons 0, 2, 3, 4, 5 and 11 accept; 1, 6 to 10 and anything above 11 do not.
    switch (reason) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 11:
        return true;
    default:
        return false;
    }
}

#pragma once
// The response each module command waits for, and the acknowledgement reasons by which the module
// accepts a command.
#include <cstdint>

struct OLIXExpectedResponse {
    uint8_t id;    // packet id of the response; 0: the command waits for none
    uint8_t subId; // the sub-ID the response must carry
};

// Module packet id of an acknowledgement.
constexpr uint8_t kOLIXAckId = 17;

OLIXExpectedResponse LookupExpectedResponse(uint8_t commandId, uint8_t commandSubId);

// Whether an acknowledgement with this reason accepts the command it names.
bool IsAcceptingAckReason(uint32_t reason);

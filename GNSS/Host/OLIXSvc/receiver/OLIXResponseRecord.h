#pragma once
// What the module command being sent waits for, and per packet id how many queued commands still
// wait for a response of that id. The receiver control matches every module packet against it
// (Check); the sender arms it before a command's first send and waits for its outcome.
//
// The outcome of the armed command is set only by a packet that answers or refuses that command
// and by a reset, and cleared only by the sender when it arms the next one, so no other packet can
// hide a refusal and no leftover wake-up can pass for an answer.
#include "Host/OLIXSvc/core/SyncLock.h"
#include "Host/OLIXSvc/receiver/OLIXExpectedResponses.h"

#include <cstdint>

class CPacket;

enum OLIXCommandOutcome : uint8_t {
    eOutcomeNone = 0,  // no word yet
    eOutcomeAnswered,  // the awaited response or an accepting acknowledgement arrived
    eOutcomeRejected,  // an acknowledgement refused the command: send it again
    eOutcomeWithdrawn, // a reset dropped every expectation
};

class OLIXResponseRecord {
public:
    static constexpr uint32_t kNoPort = 65535;
    // Packet ids 0 to 38 have a counter.
    static constexpr uint32_t kCounters = 39;

    OLIXResponseRecord();
    OLIXResponseRecord(const OLIXResponseRecord&) = delete;
    OLIXResponseRecord& operator=(const OLIXResponseRecord&) = delete;

    // Runs `queue` and, when it queued the command, raises the counters of `responseId`, both under
    // the lock, so that no response is matched or reset between the two. The new outstanding count,
    // or 0 when `queue` refused.
    template <class Queue>
    uint32_t CountQueued(uint8_t responseId, Queue queue)
    {
        CSyncLock::Scoped guard(m_lock);
        if (!queue())
            return 0;
        ++m_unanswered[responseId];
        return ++m_outstanding[responseId];
    }

    // The command about to be sent: what it waits for, its id, sub-ID and destination port field.
    void Arm(OLIXExpectedResponse expected, uint8_t requestId, uint8_t requestSubId, uint32_t requestPort);
    // The expectation armed now (for the sender's time-out line).
    OLIXExpectedResponse Expected();
    // Whether a queued command still waits for a response of `packetId`. Any packet of that id
    // counts one off, whether it answers a command or the module sent it on its own.
    bool IsPending(uint32_t packetId);
    // Whether a queued command waiting for a response of `packetId` has had neither its answer nor
    // its end (given up, or every expectation dropped); packets the module sends on its own do not
    // count.
    bool IsUnanswered(uint32_t packetId);
    // Matches a packet from the module (see COLIXOutputHandler::CheckResponse).
    bool Check(CPacket& packet);
    // Drops every expectation and counter and wakes the sender.
    void Reset();

    // The armed command's outcome, cleared as it is taken.
    OLIXCommandOutcome TakeOutcome();
    // Sleeps until an outcome may have arrived, Wake was called or `milliseconds` passed.
    void WaitForWake(uint32_t milliseconds);
    // Ends the sender's wait without an outcome.
    void Wake();

private:
    void Clear();
    void Settle(OLIXCommandOutcome outcome);
    void Uncount(uint32_t packetId, bool& result);

    CSyncLock m_wake; // a semaphore of maximum 1: released by an outcome
    CSyncLock m_lock; // guards every field below
    uint8_t m_expectedId = 0;
    uint8_t m_expectedSubId = 0;
    uint8_t m_requestId = 0;
    uint8_t m_requestSubId = 0;
    uint32_t m_requestPort = kNoPort;
    uint32_t m_outstanding[kCounters] = {};
    uint32_t m_unanswered[kCounters] = {};
    OLIXCommandOutcome m_outcome = eOutcomeNone;
};

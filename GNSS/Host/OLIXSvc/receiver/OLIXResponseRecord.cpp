/*
 * Tracks the one expectation armed for the command being sent, plus per-id counts (ids below
 * kCounters) of queued commands still waiting. Check runs for each module packet: it matches
 * acknowledgements against the armed request id and sub-ID, matches other packets against the
 * expected id and sub-ID, then settles an outcome and signals the wake semaphore. The sender arms,
 * waits on the semaphore outside the lock, and takes the outcome. Every field is read and written
 * under m_lock.
 */
#include "Host/OLIXSvc/receiver/OLIXResponseRecord.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/StatusPackets.h"
#include "Platform/Mutex.h"
#include "Platform/Semaphore.h"

#include <algorithm>
#include <utility>

// The zero-time Lock takes whatever signal the new semaphore starts with, so the sender's first
// WaitForWake sleeps until an outcome, Wake or its time-out.
OLIXResponseRecord::OLIXResponseRecord()
    : m_wake(plat::CreateSemaphore(1, 1), true), m_lock(plat::CreateMutex(false), false)
{
    (void)m_wake.Lock(0);
}

void OLIXResponseRecord::Arm(OLIXExpectedResponse expected, uint8_t requestId, uint8_t requestSubId, uint32_t requestPort)
{
    CSyncLock::Scoped guard(m_lock);
    m_expectedId = expected.id;
    m_expectedSubId = expected.subId;
    m_requestId = requestId;
    m_requestSubId = requestSubId;
    m_requestPort = requestPort;
    m_outcome = eOutcomeNone;
}

OLIXExpectedResponse OLIXResponseRecord::Expected()
{
    CSyncLock::Scoped guard(m_lock);
    return {m_expectedId, m_expectedSubId};
}

bool OLIXResponseRecord::IsPending(uint32_t packetId)
{
    CSyncLock::Scoped guard(m_lock);
    return packetId < kCounters && m_outstanding[packetId] != 0;
}

bool OLIXResponseRecord::IsUnanswered(uint32_t packetId)
{
    CSyncLock::Scoped guard(m_lock);
    return packetId < kCounters && m_unanswered[packetId] != 0;
}

bool OLIXResponseRecord::Check(CPacket& packet)
{
    const uint32_t id = packet.GetId();
    bool result = true;
    bool matched = false;
    bool refused = false;
    uint32_t reason = 0;
    uint32_t stillExpected = 0;
    uint32_t port = 0;
    OLIXExpectedResponse answered{};
    {
        CSyncLock::Scoped guard(m_lock);
        // Only a packet from the port the request went to, arriving while an expectation is armed
        // (expected id non-zero), can answer or refuse it; any other packet only counts one off
        // its own id.
        if (packet.GetSourcePort() == m_requestPort && m_expectedId != 0) {
            if (id == kOLIXAckId) {
                const auto* ack = dynamic_cast<CAckPacket*>(&packet);
                // An acknowledgement counts only when it names the armed request's id and sub-ID;
                // its reason then decides between answered and refused.
                if (ack && ack->GetRecord().ackId == m_requestId && ack->GetRecord().ackSubId == m_requestSubId) {
                    reason = ack->GetRecord().reason;
                    matched = IsAcceptingAckReason(reason);
                    refused = !matched;
                }
            } else {
                matched = id == m_expectedId && packet.GetSubId() == m_expectedSubId;
            }
        }
        // A refusal leaves the expectation armed and the counters untouched, and makes Check
        // return false.
        if (refused) {
            Settle(eOutcomeRejected);
            result = false;
        }
        if (matched) {
            answered = {m_expectedId, m_expectedSubId};
            port = m_requestPort;
            // For example, with two commands waiting for this id, outstanding drops from 2 to 1
            // and Check returns false.
            Uncount(m_expectedId, result);
            if (m_unanswered[m_expectedId] != 0)
                --m_unanswered[m_expectedId];
            // The count is read before Clear so it can be logged after the lock is released.
            stillExpected = m_outstanding[m_expectedId];
            Clear();
            Settle(eOutcomeAnswered);
        } else {
            Uncount(id, result);
        }
    }
    // Logging happens outside the lock.
    if (refused)
        CReporter::LogError("Ack Received: OLIX packet error (%u)", reason);
    if (matched)
        CReporter::LogInfo("Expecting [%u] responses of packet ID: %u/%u/%u", stillExpected, port, answered.id, answered.subId);
    return result;
}

void OLIXResponseRecord::Reset()
{
    CSyncLock::Scoped guard(m_lock);
    std::fill(std::begin(m_outstanding), std::end(m_outstanding), 0u);
    std::fill(std::begin(m_unanswered), std::end(m_unanswered), 0u);
    Clear();
    Settle(eOutcomeWithdrawn);
}

OLIXCommandOutcome OLIXResponseRecord::TakeOutcome()
{
    CSyncLock::Scoped guard(m_lock);
    return std::exchange(m_outcome, eOutcomeNone);
}

void OLIXResponseRecord::WaitForWake(uint32_t milliseconds)
{
    (void)m_wake.Lock(milliseconds);
}

void OLIXResponseRecord::Wake()
{
    (void)m_wake.Unlock(); // already signalled: stays signalled
}

void OLIXResponseRecord::Clear()
{
    m_expectedId = 0;
    m_expectedSubId = 0;
    m_requestId = 0;
    m_requestSubId = 0;
    m_requestPort = kNoPort;
}

void OLIXResponseRecord::Settle(OLIXCommandOutcome outcome)
{
    m_outcome = outcome;
    (void)m_wake.Unlock(); // already signalled: stays signalled
}

// Ids beyond the table, or with nothing outstanding, change nothing; result turns false only when
// a count stays above zero after one is taken off.
void OLIXResponseRecord::Uncount(uint32_t packetId, bool& result)
{
    if (packetId >= kCounters || m_outstanding[packetId] == 0)
        return;
    if (--m_outstanding[packetId] != 0)
        result = false;
}

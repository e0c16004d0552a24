#pragma once
// Root of every received packet and of the fix packet. Packets live in fixed pools, travel
// between threads by pointer and return to their pool through the reference count.
#include "Host/OLIXSvc/wire/ObjectBase.h"
#include "Host/OLIXSvc/wire/OLIXRawPacket.h"
#include "Host/OLIXSvc/wire/PacketKind.h"
#include "Host/OLIXSvc/wire/ReferenceCount.h"

#include <cstddef>
#include <cstdint>

class CPacket : public CObjectBase {
public:
    // Fills the packet from a parser's record; true when the packet is usable.
    virtual bool Parse(const OLIXRawPacket& raw) = 0;
    // Writes a one-line description for the log into `buffer` (always terminated); returns the
    // characters written, -1 when cut. The root form is "<protocol> Packet 0x%02x: ", with
    // " (0x%02x)" for the sub-id when there is one.
    virtual int Describe(char* buffer, size_t capacity) const;
    // The name of the packet's kind: "Unknown", "OLIX", "ZEMP", "CORR", empty for the others.
    int GetProtocolName(char* buffer, size_t capacity) const;

    bool TryTake() { return m_references.TryTake(); }
    void AddRef() { m_references.AddRef(); }
    void Release() { m_references.Release(); }
    bool IsFree() const { return m_references.IsFree(); }
    CReferenceCount& References() { return m_references; }

    uint32_t GetId() const { return m_id; }
    uint32_t GetSubId() const { return m_subId; }
    uint32_t GetCategory() const { return m_category; }
    PacketKind GetKind() const { return m_kind; }
    uint32_t GetPayloadLength() const { return m_payloadLength; }
    double GetReceiveTime() const { return m_receiveTime; }
    uint32_t GetSourcePort() const { return m_sourcePort; }

    void SetReceiveTime(double seconds) { m_receiveTime = seconds; }
    void SetSourcePort(uint32_t port) { m_sourcePort = port; }
    // A pool that hands out an object for a sub-id records it here.
    void SetSubId(uint32_t subId) { m_subId = subId; }

protected:
    // The payload length of the root-family packets after construction.
    static constexpr uint32_t kRootPayloadLength = 48;

    CPacket(uint32_t id, uint32_t subId, uint32_t category, PacketKind kind, uint32_t payloadLength);

    CReferenceCount m_references;
    uint32_t m_id;
    uint32_t m_subId;
    uint32_t m_category;
    PacketKind m_kind;
    uint32_t m_payloadLength;
    double m_receiveTime = 0.0;
    uint32_t m_sourcePort = 0;
};

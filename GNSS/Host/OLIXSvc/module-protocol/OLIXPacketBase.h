#pragma once
// Base of the module packet classes. A received frame is parsed into the class's payload record
// and a packet is encoded back into the frame as it goes on the wire. The plain base stands for
// ids without a class: it neither parses nor encodes.
#include "Host/OLIXSvc/wire/Packet.h"

#include <cstddef>
#include <cstdint>

class CByteReader;
class CByteWriter;

class COLIXPacketBase : public CPacket {
public:
    COLIXPacketBase();

    bool Parse(const OLIXRawPacket& raw) override;
    // "COLIXPacketBase" for the plain base; each class writes its own line.
    int Describe(char* buffer, size_t capacity) const override;
    // Frames the packet into `out` (the whole frame as sent); false leaves `out` untouched.
    virtual bool Encode(OLIXRawPacket& out) const;
    // The short name under which the packet is logged and saved ("PacketBase" for the base).
    virtual int GetLogName(char* buffer, size_t capacity) const;
    // The address of the payload record; false for the plain base.
    virtual bool GetPayload(void** payload);
    virtual uint32_t GetTag() const;
    // The packet came through the boot-monitor protocol.
    void MarkAsMonitorPacket() { m_kind = eKindMonitor; }
    // Writes the payload alone, laid out as under sub-ID `subId` (a module command carrying this
    // packet's record); the packet keeps its own sub-ID. False when the record has no such layout.
    bool EncodePayloadAs(CByteWriter& writer, uint32_t subId);

protected:
    COLIXPacketBase(uint32_t id, uint32_t subId, uint32_t payloadLength, uint32_t category);

    // The class's payload codec, chosen by the sub-ID where the class has variants. The plain base
    // keeps these: it does not parse and does not encode.
    virtual bool DecodePayload(CByteReader& reader);
    virtual bool EncodePayload(CByteWriter& writer) const;

    // Parse: takes tag, sub-ID and length from the record, clears the payload record through
    // `clearRecord`, decodes, and succeeds only when every byte was read.
    bool ParseInto(const OLIXRawPacket& raw, uint32_t& tag, void (*clearRecord)(COLIXPacketBase&));
    // Encode: frames the payload encoder's output with the packet's id and sub-ID.
    bool EncodeFrame(OLIXRawPacket& out) const;
};

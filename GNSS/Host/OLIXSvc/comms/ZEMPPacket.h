#pragma once
// A client's ZEMP request, decoded from one frame of either framing: the request id (one number for
// ids of one to three bytes), the form (query or set), the decoded fields and a copy of the frame.
#include "Host/OLIXSvc/wire/Packet.h"
#include "Host/OLIXSvc/comms/ZEMPRequestFields.h"

class CZEMPPacket : public CPacket {
public:
    CZEMPPacket();

    // Decides the id, keeps the frame and decodes the payload in the framing that the client ports
    // speak; false when the payload does not fit its request (the pool then drops the frame).
    bool Parse(const OLIXRawPacket& raw) override;
    // The same with the framing given.
    bool ParseFraming(const OLIXRawPacket& raw, bool newerFraming);

    const ZEMPRequestFields& Fields() const { return m_fields; }
    // The fields as layout T, or null when the request has another layout.
    template <class T>
    const T* FieldsAs() const
    {
        return std::get_if<T>(&m_fields);
    }
    const OLIXRawPacket& GetRecord() const { return m_record; }

    // Set by the handler that answered the request.
    bool IsHandled() const { return m_handled != 0; }
    void SetHandled(bool handled) { m_handled = handled ? 1 : 0; }

private:
    ZEMPRequestFields m_fields;
    OLIXRawPacket m_record;
    uint8_t m_handled = 0;
};

// The request id of a classic frame: its first id byte and the first two data bytes; kNoPacketId
// when the frame's id is not one the service accepts.
uint32_t ClassicZEMPRequestId(uint32_t firstByte, const uint8_t* data, uint32_t length);

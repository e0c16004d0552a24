#pragma once
// A pooled out-packet: the bytes of one module command, ZEMP report, NMEA sentence or break reply,
// built in its own writer and handed to the ports. Its kind routes it to the ports whose output
// protocol matches; destination 65535 means the module port.
#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/wire/ObjectBase.h"
#include "Host/OLIXSvc/wire/PacketKind.h"
#include "Host/OLIXSvc/wire/ReferenceCount.h"

class OLIXPacketOut : public CObjectBase {
public:
    static constexpr uint32_t kModulePort = 65535;

    // A module command out-packet: little-endian, escape byte 0x80.
    OLIXPacketOut();
    OLIXPacketOut(PacketKind kind, bool littleEndian, int32_t escapeByte);

    virtual const uint8_t* GetData() const { return m_writer.Data(); }
    virtual uint32_t GetLength() const { return m_writer.Length(); }

    CReferenceCount& References() { return m_references; }
    PacketKind GetKind() const { return m_kind; }
    void SetKind(PacketKind kind) { m_kind = kind; }
    uint32_t GetDestination() const { return m_destination; }
    void SetDestination(uint32_t port) { m_destination = port; }
    CByteWriter& Writer() { return m_writer; }

private:
    CReferenceCount m_references;
    PacketKind m_kind;
    uint32_t m_destination = kModulePort;
    CByteWriter m_writer;
};

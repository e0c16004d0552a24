#pragma once
// What an endpoint needs of the reader of its port (the interface manager): whether it is attached
// to the port, a way to let go of the port before the port object goes, and sending through it.
class OLIXPacketOut;

class CPortReader {
public:
    virtual ~CPortReader() = default;
    virtual bool IsAttached() const = 0;
    virtual bool DetachPort() = 0;
    // Writes the out-packet's bytes to the attached port and releases one reference.
    virtual bool SendPacket(OLIXPacketOut* packet) = 0;
};

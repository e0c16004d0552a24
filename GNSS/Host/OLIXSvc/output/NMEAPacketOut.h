#pragma once
// A pooled NMEA out-packet: one or more sentences as text, no escape byte, and the index just behind
// the '$' of the sentence being built, where its checksum starts.
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

class CNMEAPacketOut : public OLIXPacketOut {
public:
    CNMEAPacketOut() : OLIXPacketOut(eKindNMEA, true, CByteWriter::kNoEscape) {}

    // Back to an empty NMEA packet.
    void Reset()
    {
        SetDestination(kModulePort);
        Writer().Clear();
        m_ChecksumStart = 0;
    }

    uint32_t m_ChecksumStart = 0;
};

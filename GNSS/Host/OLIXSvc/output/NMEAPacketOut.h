#pragma once
// A pooled NMEA out-packet: one or more sentences as text, no escape byte, and the index just behind
// the '$' of the sentence being built, where its checksum starts.
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

class CNMEAPacketOut : public OLIXPacketOut {
public:
    CNMEAPacketOut() : OLIXPacketOut(eKindNMEA, true, CByteWriter::kNoEscape) {}

    // Back to an empty NMEA packet (a wrapped-line report may have reframed it).
    void Reset()
    {
        SetKind(eKindNMEA);
        SetDestination(kModulePort);
        Writer().Clear();
        Writer().SetEscapeByte(CByteWriter::kNoEscape);
        m_ChecksumStart = 0;
    }

    uint32_t m_ChecksumStart = 0;
};

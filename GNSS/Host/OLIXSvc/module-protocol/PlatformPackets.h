#pragma once
// The module's platform identification and its debug-string lines.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacket.h"

class CPlatformPacket final : public COLIXPacket<PlatformRecord> {
public:
    CPlatformPacket() : COLIXPacket(18, 0, 32, "OLIXPlat", nullptr) {}
    // Platform, versions, build date and time, and the capability texts of the set bits.
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// Constructed with sub-ID 2 and its own category; the module sends it with sub-ID 1.
class CDebugStringPacket final : public COLIXPacket<DebugStringRecord> {
public:
    CDebugStringPacket() : COLIXPacket(34, 2, 268, "DebugStr", nullptr, eCategoryDebugString) {}
    // "[Task %2d]  %s" with line breaks as blanks.
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// The debug-string decoding for the rangefinder's id-34 packets: true when every read found its
// bytes; bytes left over are not checked. A length above 256 is cut to 256 before the text is read.
bool ParseDebugStringPayload(DebugStringRecord& record, CByteReader& reader, uint32_t subId);

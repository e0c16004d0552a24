/*
 * Declares the packets for the module's position reports, each a COLIXPacket bound to its record
 * type, with the base's constructor arguments fixed per class. Every class overrides Describe and
 * the payload decode and encode hooks; the fix class also overrides GetLogName.
 */
#pragma once
// The module's own position: no-fix reports, full and mini fixes, and the RTK forms.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacket.h"

class CNoFixPacket final : public COLIXPacket<NoFixRecord> {
public:
    CNoFixPacket() : COLIXPacket(2, 0, 8, "NoFix", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// Sub-ID 1 full, 2 mini; no other sub-ID decodes or encodes.
class CFixPacket final : public COLIXPacket<FixRecord> {
public:
    // Leaves the string argument null where the other classes give a name; GetLogName names it by
    // sub-ID instead.
    CFixPacket() : COLIXPacket(3, 0, 920, nullptr, nullptr) {}
    int GetLogName(char* buffer, size_t capacity) const override;
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

// Its payload is empty.
class CRTKNoFixPacket final : public COLIXPacket<RTKNoFixRecord> {
public:
    CRTKNoFixPacket() : COLIXPacket(36, 0, 4, "RTKNoFix", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    // Overridden only to accept the empty payload.
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

class CRTKFixPacket final : public COLIXPacket<RTKFixRecord> {
public:
    CRTKFixPacket() : COLIXPacket(37, 0, 296, "RTKFix", nullptr) {}
    int Describe(char* buffer, size_t capacity) const override;

protected:
    bool DecodePayload(CByteReader& reader) override;
    bool EncodePayload(CByteWriter& writer) const override;
};

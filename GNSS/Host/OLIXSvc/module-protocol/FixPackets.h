#pragma once
// The module's own position: no-fix reports, full and mini fixes, and the RTK forms.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacket.h"

class CNoFixPacket final : public COLIXPacket<NoFixRecord> {
public:
    CNoFixPacket() : COLIXPacket(2, 0, 8, "NoFix", nullptr) {}
};

// Sub-ID 1 full, 2 mini.
class CFixPacket final : public COLIXPacket<FixRecord> {
public:
    CFixPacket() : COLIXPacket(3, 0, 920, nullptr, nullptr) {}
    int GetLogName(char* buffer, size_t capacity) const override;
};

class CRTKNoFixPacket final : public COLIXPacket<RTKNoFixRecord> {
public:
    CRTKNoFixPacket() : COLIXPacket(36, 0, 4, "RTKNoFix", nullptr) {}
};

class CRTKFixPacket final : public COLIXPacket<RTKFixRecord> {
public:
    CRTKFixPacket() : COLIXPacket(37, 0, 296, "RTKFix", nullptr) {}
};

// Sub-ID 1 full, 2 mini, 3 header, 4 block, 5 footer.
class CMeasurementPacket final : public COLIXPacket<MeasurementRecord> {
public:
    CMeasurementPacket() : COLIXPacket(4, 0, 8952, nullptr, nullptr) {}
    int GetLogName(char* buffer, size_t capacity) const override;
};

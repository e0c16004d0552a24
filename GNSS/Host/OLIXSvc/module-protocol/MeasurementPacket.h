#pragma once
// The module's raw measurements of one epoch.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacket.h"

// Sub-ID 1 full, 2 mini, 3 header, 4 block, 5 footer.
class CMeasurementPacket final : public COLIXPacket<MeasurementRecord> {
public:
    CMeasurementPacket() : COLIXPacket(4, 0, 8952, nullptr, nullptr) {}
    int GetLogName(char* buffer, size_t capacity) const override;
};

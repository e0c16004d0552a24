#pragma once
// The module's platform identification and its debug-string lines.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacket.h"

class CPlatformPacket final : public COLIXPacket<PlatformRecord> {
public:
    CPlatformPacket() : COLIXPacket(18, 0, 32, "OLIXPlat", nullptr) {}
};

// Constructed with sub-ID 2 and its own category; the module sends it with sub-ID 1.
class CDebugStringPacket final : public COLIXPacket<DebugStringRecord> {
public:
    CDebugStringPacket() : COLIXPacket(34, 2, 268, "DebugStr", nullptr, eCategoryDebugString) {}
};

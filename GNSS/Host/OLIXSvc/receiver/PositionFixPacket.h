#pragma once
// A selected position on its way to the receiver state manager: a pooled packet of kind 5 that
// carries one position fix, reset when built.
#include "Host/OLIXSvc/receiver/PositionFix.h"
#include "Host/OLIXSvc/wire/Packet.h"

class CPositionFixPacket : public CPacket {
public:
    CPositionFixPacket();

    // Takes only the record's id and length; the fix is filled by its owner.
    bool Parse(const OLIXRawPacket& raw) override;

    PositionFix& Fix() { return m_fix; }
    const PositionFix& Fix() const { return m_fix; }

private:
    PositionFix m_fix;
};

#pragma once
// The payload record of a module packet, when the packet is of the class that carries that record.
#include "Host/OLIXSvc/module-protocol/OLIXPacket.h"

template <class Record>
const Record* RecordOf(const COLIXPacketBase& packet)
{
    const auto* typed = dynamic_cast<const COLIXPacket<Record>*>(&packet);
    return typed ? &typed->GetRecord() : nullptr;
}

template <class Record>
Record* RecordOf(COLIXPacketBase& packet)
{
    auto* typed = dynamic_cast<COLIXPacket<Record>*>(&packet);
    return typed ? &typed->GetRecord() : nullptr;
}

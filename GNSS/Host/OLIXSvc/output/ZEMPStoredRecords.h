#pragma once
// The record of the receiver state's newest stored packet of a kind, for the reports that read it.
#include "Host/OLIXSvc/receiver/PacketRecord.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"

template <class Record>
const Record* StoredRecord(const CReceiverState& state, StoredKind kind)
{
    const COLIXPacketBase* packet = state.Stored(kind);
    return packet ? RecordOf<Record>(*packet) : nullptr;
}

// The epoch's selected fix, or null.
inline const PositionFix* CurrentFixOf(const CReceiverState& state)
{
    const CPositionFixPacket* packet = state.CurrentFix();
    return packet ? &packet->Fix() : nullptr;
}

#pragma once
// Puts one whole measurement epoch together from the module's split form: a header, block messages
// of up to twelve channel blocks each, and a footer. Only the footer can finish an epoch, and only
// when every block message and every channel of the header arrived for the header's time of week.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"

#include <cstdint>

// The sub-IDs of the measurement packet (id 4).
enum MeasurementForm : uint32_t {
    eMeasurementFull = 1,
    eMeasurementMini = 2,
    eMeasurementHeader = 3,
    eMeasurementBlocks = 4,
    eMeasurementFooter = 5,
};

class CMeasurementAssembly {
public:
    CMeasurementAssembly();

    // The header starts a new epoch.
    void TakeHeader(const MeasurementRecord& header);
    // A block message of the epoch fills the empty channel slots; any mismatch clears the epoch.
    void TakeBlocks(const MeasurementRecord& blocks);
    // True when the epoch is whole: `footer` then holds it. Otherwise the epoch is cleared.
    bool Finish(MeasurementRecord& footer);

    // Starts over: the epoch and both counters cleared.
    void Reset();

    const MeasurementRecord& Epoch() const { return m_epoch; }
    uint32_t CopiedBlocks() const { return m_copiedBlocks; }
    uint32_t BlockMessages() const { return m_blockMessages; }

private:
    void ClearEpoch();

    MeasurementRecord m_epoch;
    uint32_t m_copiedBlocks = 0;
    uint32_t m_blockMessages = 0;
};

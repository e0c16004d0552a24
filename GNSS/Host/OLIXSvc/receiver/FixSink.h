#pragma once
// Where the receiver state manager hands the fixes of each epoch, and the settings that decide
// which of them is published.
#include "Host/OLIXSvc/receiver/PositionFix.h"

#include <cstdint>

// Correction settings; `mask` bit 0 selects the mode, bit 1 word B, bit 2 the correction flag.
struct CorrectionInfo {
    static constexpr uint8_t kMode = 0x01;
    static constexpr uint8_t kWordB = 0x02;
    static constexpr uint8_t kCorrectionFlag = 0x04;

    uint32_t mode = 0;          // selection mode 0 to 7; any other selects nothing
    uint32_t wordB = 0xFFFFFFFFu; // the DGPS configuration's value, kept for the record
    uint8_t correctionFlag = 0; // the module reports current corrections
    uint8_t mask = 0;
};

class CFixSink {
public:
    virtual ~CFixSink() = default;

    // Queues a copy of the fix; false when it was not queued.
    virtual bool PutFix(const PositionFix& fix) = 0;
    // Marks source 1 or 2 as delivering a fix every epoch; false for any other source.
    virtual bool ExpectSource(uint32_t source) = 0;
    virtual bool IgnoreSource(uint32_t source) = 0;
    // Stores the settings `info.mask` selects; false when it selects none.
    virtual bool SetCorrectionInfo(const CorrectionInfo& info) = 0;
    // Asks the selecting thread to end and wakes it; 1 when there is a thread, else 0.
    virtual uint32_t RequestStop() = 0;
    // Asks for a stop first when `requestStop`, then waits for the thread; true when it ended by itself.
    virtual bool Stop(bool requestStop) = 0;
};

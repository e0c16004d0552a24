#pragma once
// What one client port asks of the ZEMP reports: which position and velocity reports, the
// measurement output and its change counters, the output rate and the automatic-report masks.
// "ZEMPStreamOpt" keeps a 35-byte record of it per port, least significant byte first.
#include "Host/OLIXSvc/recording/ChangeCounters.h"

#include <cstdint>

struct ZEMPPortOptions {
    static constexpr uint32_t kRecordSize = 35;

    // ZEMPIOOptions, bytes 0 to 3.
    uint8_t positionByte = 0x12;
    uint8_t velocityByte = 0x02;
    uint8_t timingByte = 0x03;
    uint8_t auxiliaryByte = 0x00;
    uint8_t measurementMode = 0;      // 0 off, 1 to 3 on
    uint32_t measurementInterval = 0; // ms
    uint32_t lastMeasurementTime = 0; // ms; not saved
    uint8_t statisticsA = 0;
    uint8_t statisticsB = 0;
    uint32_t outputRate = 1; // Hz
    uint32_t periodMultiplier = 1;
    uint32_t offsetMultiplier = 0;
    uint32_t positionPeriod = 1000; // ms
    uint32_t positionOffset = 0;    // ms
    uint16_t autoReportMask1 = 0;
    uint16_t autoReportMask2 = 0; // bit 0: automatic reports filtered; bit 3: satellite data reports
    ChangeCounterTable changeCounters; // not saved

    static constexpr uint16_t kMask2Filtered = 0x0001;

    // The defaults above with freshly seeded change counters.
    void Reset();
    // Period and offset from the rate and the multipliers. A rate of 0 (only a damaged file gives
    // one) yields a period and an offset of 0 instead of a division by zero.
    void RecomputePeriods();

    void Encode(uint8_t (&record)[kRecordSize]) const;
    // Takes every saved field; the statistics switches become 1 for any non-zero byte.
    void Decode(const uint8_t (&record)[kRecordSize]);
};

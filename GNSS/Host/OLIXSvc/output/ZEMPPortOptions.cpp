#include "Host/OLIXSvc/output/ZEMPPortOptions.h"

namespace {

void Put(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Get(const uint8_t* at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

} // namespace

void ZEMPPortOptions::Reset()
{
    *this = ZEMPPortOptions{};
    olixconv::SeedChangeCounters(changeCounters);
}

void ZEMPPortOptions::RecomputePeriods()
{
    const uint32_t step = outputRate == 0 ? 0 : 1000 / outputRate;
    positionPeriod = step * periodMultiplier;
    positionOffset = step * offsetMultiplier;
}

void ZEMPPortOptions::Encode(uint8_t (&r)[kRecordSize]) const
{
    r[0] = positionByte;
    r[1] = velocityByte;
    r[2] = timingByte;
    r[3] = auxiliaryByte;
    r[4] = measurementMode;
    Put(r + 5, measurementInterval, 4);
    Put(r + 9, autoReportMask1, 2);
    Put(r + 11, autoReportMask2, 2);
    r[13] = statisticsA;
    r[14] = statisticsB;
    Put(r + 15, periodMultiplier, 4);
    Put(r + 19, positionPeriod, 4);
    Put(r + 23, offsetMultiplier, 4);
    Put(r + 27, positionOffset, 4);
    Put(r + 31, outputRate, 4);
}

void ZEMPPortOptions::Decode(const uint8_t (&r)[kRecordSize])
{
    positionByte = r[0];
    velocityByte = r[1];
    timingByte = r[2];
    auxiliaryByte = r[3];
    measurementMode = r[4];
    measurementInterval = Get(r + 5, 4);
    autoReportMask1 = static_cast<uint16_t>(Get(r + 9, 2));
    autoReportMask2 = static_cast<uint16_t>(Get(r + 11, 2));
    statisticsA = r[13] != 0;
    statisticsB = r[14] != 0;
    periodMultiplier = Get(r + 15, 4);
    positionPeriod = Get(r + 19, 4);
    offsetMultiplier = Get(r + 23, 4);
    positionOffset = Get(r + 27, 4);
    outputRate = Get(r + 31, 4);
}

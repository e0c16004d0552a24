/*
 * Resets one port's options to defaults, derives its position period and offset from the output
 * rate, and packs the options into a little-endian record for saving and back.
 */
#include "Host/OLIXSvc/output/ZEMPPortOptions.h"

#include "Platform/LittleEndian.h"

void ZEMPPortOptions::Reset()
{
    *this = ZEMPPortOptions{};
    olixconv::SeedChangeCounters(changeCounters);
}

void ZEMPPortOptions::RecomputePeriods()
{
    // A zero rate gives step 0 instead of a division by zero; a rate of 4 gives 250, so
    // multipliers 2 and 1 make period 500 and offset 250.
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
    // Fields are packed without padding, so the u32 at byte 5 is unaligned and goes through
    // StoreLe.
    plat::StoreLe<uint32_t>(r + 5, measurementInterval);
    plat::StoreLe<uint16_t>(r + 9, autoReportMask1);
    plat::StoreLe<uint16_t>(r + 11, autoReportMask2);
    r[13] = statisticsA;
    r[14] = statisticsB;
    plat::StoreLe<uint32_t>(r + 15, periodMultiplier);
    plat::StoreLe<uint32_t>(r + 19, positionPeriod);
    plat::StoreLe<uint32_t>(r + 23, offsetMultiplier);
    plat::StoreLe<uint32_t>(r + 27, positionOffset);
    plat::StoreLe<uint32_t>(r + 31, outputRate);
}

void ZEMPPortOptions::Decode(const uint8_t (&r)[kRecordSize])
{
    positionByte = r[0];
    velocityByte = r[1];
    timingByte = r[2];
    auxiliaryByte = r[3];
    measurementMode = r[4];
    measurementInterval = plat::LoadLe<uint32_t>(r + 5);
    autoReportMask1 = plat::LoadLe<uint16_t>(r + 9);
    autoReportMask2 = plat::LoadLe<uint16_t>(r + 11);
    statisticsA = r[13] != 0;
    statisticsB = r[14] != 0;
    periodMultiplier = plat::LoadLe<uint32_t>(r + 15);
    // The stored period and offset are taken as saved rather than recomputed from the multipliers.
    positionPeriod = plat::LoadLe<uint32_t>(r + 19);
    offsetMultiplier = plat::LoadLe<uint32_t>(r + 23);
    positionOffset = plat::LoadLe<uint32_t>(r + 27);
    outputRate = plat::LoadLe<uint32_t>(r + 31);
}

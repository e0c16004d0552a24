#pragma once
// Rules the sentence makers share: which systems a version counts, satellite numbering, when a
// sentence counts as invalid, and the fix quality with its mode letter.
#include "Host/OLIXSvc/output/NMEAEpochContext.h"
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"

#include <cstdint>

// Satellite systems as the fix and the measurements give them.
enum NMEASystem : uint8_t {
    eNMEASystemGps = 0,
    eNMEASystemSbas = 1,
    eNMEASystemGlonass = 2,
    eNMEASystemGalileo = 3,
    eNMEASystemQzss = 4,
    eNMEASystemBeidou = 5,
    eNMEASystemCount = 6,
};

// Sentence flag bits of the format bytes.
enum NMEAFormatFlag : uint8_t {
    eNMEAInvalidWithoutFix = 0x02,
    eNMEAInvalidUnlessAutonomous = 0x04,
    eNMEAInvalidKeepsPosition = 0x08,
    eNMEANoHundredths = 0x10,
    eNMEASpeed3d = 0x20,
    eNMEARMCInvalidKeepsData = 0x40,
};

// Whether a sentence of `version` counts satellites of `system` (GGA counts, GSA and GSV sets).
bool NMEACountsSystem(uint32_t system, uint32_t version);
// The satellite number a sentence shows: SBAS moved down to 33.., GLONASS slots up to 65..
uint32_t NMEASatelliteNumber(uint32_t system, uint32_t number);
// The fix of the epoch, or null.
inline const PositionFix* NMEAFixOf(const NMEAEpochContext& context)
{
    return context.m_Fix ? &context.m_Fix->Fix() : nullptr;
}
// Invalid by flags 0x02 and 0x04 (GGA, GLL; RMC without 0x02).
bool NMEAIsInvalid(const NMEAEpochContext& context, uint8_t flags, bool rmc);
// Fix quality 0, 1, 2 or 5 of the fix type; 0 for an invalid sentence.
uint32_t NMEAFixQuality(const NMEAEpochContext& context, bool invalid);
// "NADPRFEMS" at the quality.
char NMEAModeLetter(uint32_t quality);

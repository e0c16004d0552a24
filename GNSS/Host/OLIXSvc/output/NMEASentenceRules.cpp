/*
 * Shared rules of the sentence makers. They decide which systems each version counts, which
 * satellite numbers a sentence shows, when flags 0x02 and 0x04 mark a sentence invalid, and the
 * fix quality and mode letter.
 */
#include "Host/OLIXSvc/output/NMEASentenceRules.h"

bool NMEACountsSystem(uint32_t system, uint32_t version)
{
    switch (system) {
    case eNMEASystemGps:
    case eNMEASystemSbas:
    case eNMEASystemGlonass: return true;
    case eNMEASystemGalileo: return version >= 2;
    case eNMEASystemQzss:
    case eNMEASystemBeidou: return version >= 3;
    default: return false;
    }
}

uint32_t NMEASatelliteNumber(uint32_t system, uint32_t number)
{
    // Example: SBAS number 120 gives (120 + 169) % 256 = 33.
    if (system == eNMEASystemSbas)
        return (number + 169) % 256;
    // Example: GLONASS slot 1 gives 65.
    if (system == eNMEASystemGlonass)
        return number + 64;
    return number;
}

bool NMEAIsInvalid(const NMEAEpochContext& context, uint8_t flags, bool rmc)
{
    // Flag 0x04 takes precedence: the sentence is valid only for a fix marked valid with an
    // autonomous fix type.
    if (flags & eNMEAInvalidUnlessAutonomous) {
        const PositionFix* fix = NMEAFixOf(context);
        return !(fix && fix->valid == 1 && (fix->fixType == eFixOlixAutonomous || fix->fixType == eFixOlixAutonomousT1));
    }
    if (rmc || (flags & eNMEAInvalidWithoutFix))
        return context.m_FixValid == 0;
    return false;
}

uint32_t NMEAFixQuality(const NMEAEpochContext& context, bool invalid)
{
    const PositionFix* fix = NMEAFixOf(context);
    // A solution flag above 1 gives quality 0, like an invalid sentence.
    if (invalid || !fix || fix->solutionFlag > 1)
        return 0;
    switch (fix->fixType) {
    case 0:
    case 6: return 1;
    case 1:
    case 2:
    case 7:
    case 8: return 2;
    case 3:
    case 4:
    case 5: return 5;
    default: return 0;
    }
}

char NMEAModeLetter(uint32_t quality)
{
    static constexpr char kLetters[] = "NADPRFEMS";
    // Qualities 0..8 index the nine letters; anything higher gives 'N'.
    return quality < sizeof kLetters - 1 ? kLetters[quality] : 'N';
}

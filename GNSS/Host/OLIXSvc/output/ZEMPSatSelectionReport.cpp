// Report 0x6D: the fix mode, the dilutions and the satellites used, from the fix or, without one,
// from the module's latest no-fix time and satellite selection.
#include "Host/OLIXSvc/output/ZEMPReports.h"

#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"
#include "Host/OLIXSvc/output/ZEMPFieldValues.h"
#include "Host/OLIXSvc/receiver/PositionFix.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

#include <algorithm>
#include <cmath>

namespace {

// What the report says, whichever source it comes from.
struct SelectionValues {
    uint32_t timeMs = 0;
    // Bit value 4 marks a valid fix and 8 a fix that is not baro-aided; both are 0 from the module
    // records.
    uint8_t flags = 0;
    uint8_t fixCode = 0;
    uint8_t solutionMode = 0;
    float dilutions[4] = {};
    uint8_t count = 0;
    // Each points at `count` entries inside the source record. They stay null when no selection is
    // stored; `count` is then 0, so the report never reads them.
    const uint8_t* numbers = nullptr;
    const uint8_t* systems = nullptr;
};

// Fix types 1 and 2 pass through. For 3 and 4 the precise Ovara check wins with 15, an unusable
// one gives 0, and otherwise a non-zero `precise` adds 2. For example, type 4, usable, with
// `precise` 1 gives 6. Unlisted types give 0.
uint8_t FixCode(const PositionFix& fix)
{
    switch (fix.fixType) {
    case 1: return 1;
    case 2: return 2;
    case 3:
    case 4: {
        if (fix.IsPreciseOvaraFix())
            return 15;
        if (!fix.IsUsableOvaraFix())
            return 0;
        const bool flagged = fix.precise != 0;
        return fix.fixType == 3 ? (flagged ? 5 : 3) : (flagged ? 6 : 4);
    }
    case 5: return 7;
    case 6: return 9;
    case 7: return 10;
    case 8: return 11;
    default: return 0;
    }
}

SelectionValues FromFix(const PositionFix& fix)
{
    SelectionValues v;
    // Whole seconds only: 345600.75 s becomes 345600000 ms.
    v.timeMs = zempfield::Clamped<uint32_t>(std::trunc(fix.timeOfWeek) * 1000.0);
    // A valid fix that is not baro-aided gives 4 + 8 = 12.
    v.flags = static_cast<uint8_t>((fix.valid == 1 ? 4 : 0) + (fix.baroAided == 0 ? 8 : 0));
    v.fixCode = FixCode(fix);
    // Qualities 0 to 5 pass through, 8 becomes 6, and every other value becomes 0.
    v.solutionMode = fix.quality <= 5 ? static_cast<uint8_t>(fix.quality) : fix.quality == 8 ? 6 : 0;
    for (int i = 0; i < 4; ++i)
        v.dilutions[i] = fix.dilutions[i];
    // Capped at the fix's satellite room, so the loop never runs past the used arrays.
    v.count = std::min<uint8_t>(fix.usedCount, PositionFix::kSatelliteRoom);
    v.numbers = fix.usedNumbers;
    v.systems = fix.usedSystems;
    return v;
}

// Either record may be null. Fix code, solution mode and flags always stay 0 here.
SelectionValues FromModule(const NoFixRecord* noFix, const SVSelectionRecord* selection)
{
    SelectionValues v;
    if (noFix)
        v.timeMs = noFix->timeOfWeek;
    if (selection) {
        const float dilutions[] = {selection->pdop, selection->dilution2, selection->dilution3, selection->dilution4};
        for (int i = 0; i < 4; ++i)
            v.dilutions[i] = dilutions[i];
        v.count = std::min(selection->count, SVSelectionRecord::kMaxSatellites);
        v.numbers = selection->satelliteNumbers;
        v.systems = selection->satelliteSystems;
    }
    return v;
}

} // namespace

OLIXPacketOut* CZEMPReports::GenSatSelection_0x6D(const PositionFix* fix, const NoFixRecord* noFix,
                                                         const SVSelectionRecord* selection)
{
    OLIXPacketOut* packet = BeginReport(0x6D);
    if (!packet)
        return nullptr;
    const SelectionValues v = fix ? FromFix(*fix) : FromModule(noFix, selection);
    CByteWriter& w = packet->Writer();
    if (m_newerFraming) {
        w.PutU32(v.timeMs);
        const uint8_t mode[] = {static_cast<uint8_t>(0xF0 + v.flags), v.fixCode, v.solutionMode, v.count};
        w.PutBytes(mode, sizeof mode);
    } else {
        // The classic form packs the count into the high nibble and the flags into the low one: 6
        // satellites with flags 12 give 0x6C.
        w.PutU8(static_cast<uint8_t>(v.count * 16 + v.flags));
    }
    for (float dilution : v.dilutions)
        w.PutFloat(dilution);
    // The newer framing follows each satellite number with its system byte.
    for (uint8_t i = 0; i < v.count; ++i) {
        w.PutU8(v.numbers[i]);
        if (m_newerFraming)
            w.PutU8(v.systems[i]);
    }
    return FinishReport(packet);
}

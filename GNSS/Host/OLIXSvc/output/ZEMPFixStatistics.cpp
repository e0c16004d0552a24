// The differential mode of the fix and the position statistics of the selected fix.
#include "Host/OLIXSvc/output/ZEMPReports.h"

#include "Host/OLIXSvc/output/ZEMPFieldValues.h"
#include "Host/OLIXSvc/output/ZEMPPortOptions.h"
#include "Host/OLIXSvc/receiver/PositionFix.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

using namespace zempfield;

namespace {

// The accuracy's variance factor is multiplied by this constant in the shared statistics tail,
// before it is narrowed to a float.
constexpr double kVarianceScale = 0.017453292519943295;

// The fix's mode code as the differential mode a client asked for sees it.
uint8_t DifferentialModeCode(const PositionFix* fix, uint8_t mode)
{
    // A null fix or a mode above 7 yields code 0; report 0x82 is still sent in that case, with 0
    // as its mode byte.
    if (!fix || mode > 7)
        return 0;
    // Modes 1, 4 and 6 each ask about one kind of fix and echo the mode only when the fix is of
    // that kind. Modes 2, 3, 5 and 7 instead return the first match in the order precise (7),
    // usable (5), differential (3), autonomous (2). Example: a usable fix that is also
    // differential, asked with mode 3, gives 5.
    switch (mode) {
    case 1: return fix->IsDifferentialOlixFix() ? 1 : 0;
    case 4: return fix->IsUsableOvaraFix() ? 4 : 0;
    case 6: return fix->IsPreciseOvaraFix() ? 6 : 0;
    case 2: case 3: case 5: case 7:
        if (fix->IsPreciseOvaraFix())
            return 7;
        if (fix->IsUsableOvaraFix())
            return 5;
        if (fix->IsDifferentialOlixFix())
            return 3;
        return fix->IsAutonomousOlixFix() ? 2 : 0;
    default: return 0;
    }
}

// The fields both statistics reports open with: fix time, accuracy flag and residual figure.
void PutStatisticsHead(CByteWriter& w, const PositionFix& fix)
{
    // Time of week goes out in whole milliseconds through Clamped<uint32_t>, e.g. 345600.25 s
    // becomes 345600250.
    w.PutU32(Clamped<uint32_t>(fix.timeOfWeek * 1000.0));
    w.PutU8(static_cast<uint8_t>(fix.receivedAccuracy.computed));
    w.PutFloat(static_cast<float>(fix.receivedAccuracy.residualRss));
}

// ... and close with: the scaled variance factor, the degrees of freedom and zeros.
void PutStatisticsTail(CByteWriter& w, const PositionFix& fix)
{
    // Both statistics reports end with the same tail, so their layouts differ only in the fields
    // between PutStatisticsHead and this call.
    w.PutFloat(static_cast<float>(fix.receivedAccuracy.varianceFactor * kVarianceScale));
    w.PutU16(0);
    w.PutValue16(fix.receivedAccuracy.degreesOfFreedom);
    w.PutU16(0);
    w.PutU32(0);
}

} // namespace

OLIXPacketOut* CZEMPReports::GenDGPSMode_0x82(const PositionFix* fix, uint8_t mode, uint16_t stationValue)
{
    // The report is begun even without a position fix; in that case DifferentialModeCode writes 0.
    OLIXPacketOut* packet = BeginReport(0x82);
    if (!packet)
        return nullptr;
    packet->Writer().PutU8(DifferentialModeCode(fix, mode));
    packet->Writer().PutU8(0);
    packet->Writer().PutU16(stationValue);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenStatsSwitchA_0x8B00(const ZEMPPortOptions& options)
{
    OLIXPacketOut* packet = BeginReport(0x8B00);
    if (!packet)
        return nullptr;
    // Any nonzero switch is sent as 1, followed by a zero 32-bit field.
    packet->Writer().PutU8(options.statisticsA ? 1 : 0);
    packet->Writer().PutU32(0);
    return FinishReport(packet, true);
}

OLIXPacketOut* CZEMPReports::GenStatsSwitchB_0x8B01(const ZEMPPortOptions& options)
{
    OLIXPacketOut* packet = BeginReport(0x8B01);
    if (!packet)
        return nullptr;
    packet->Writer().PutU8(options.statisticsB ? 1 : 0);
    packet->Writer().PutU32(0);
    return FinishReport(packet, true);
}

OLIXPacketOut* CZEMPReports::GenPositionStatsA_0x8B02(const PositionFix* fix, const ZEMPPortOptions&)
{
    // No report is begun without a position fix, so a null fix returns null just as a failed
    // BeginReport does.
    OLIXPacketOut* packet = fix ? BeginReport(0x8B02) : nullptr;
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    const FixAccuracy& a = fix->receivedAccuracy;
    PutStatisticsHead(w, *fix);
    // Report A's middle section holds the east, north, east-north covariance and up figures, then
    // the computed flag a second time, then semi-major, semi-minor and orientation, each as a
    // float.
    for (double value : {a.sigmaEast, a.sigmaNorth, a.eastNorthCovariance, a.sigmaUp})
        w.PutFloat(static_cast<float>(value));
    w.PutU8(static_cast<uint8_t>(a.computed));
    for (double value : {a.semiMajor, a.semiMinor, a.orientation})
        w.PutFloat(static_cast<float>(value));
    PutStatisticsTail(w, *fix);
    return FinishReport(packet, true);
}

OLIXPacketOut* CZEMPReports::GenPositionStatsB_0x8B03(const PositionFix* fix, const ZEMPPortOptions&)
{
    OLIXPacketOut* packet = fix ? BeginReport(0x8B03) : nullptr;
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    PutStatisticsHead(w, *fix);
    // Report B carries the first six entries of positionCovariance in place of report A's middle
    // section.
    for (int i = 0; i < 6; ++i)
        w.PutFloat(fix->positionCovariance[i]);
    PutStatisticsTail(w, *fix);
    return FinishReport(packet, true);
}

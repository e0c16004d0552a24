// Position and velocity of the selected fix in single and double precision, the port's I/O options
// and the oscillator offset.
#include "Host/OLIXSvc/output/ZEMPReports.h"

#include "Host/OLIXSvc/output/ZEMPFieldValues.h"
#include "Host/OLIXSvc/output/ZEMPPortOptions.h"
#include "Host/OLIXSvc/receiver/PositionFix.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

using namespace zempfield;

namespace {

// The fix time: GPS time of week in ms, truncated.
int32_t FixTimeMs(const PositionFix& fix) { return Clamped<int32_t>(fix.timeOfWeek * 1000.0); }

// Three single values, a clock value and the fix time: the shape of every fix report here.
void PutFixValues(CByteWriter& w, double a, double b, double c, double clock, const PositionFix& fix)
{
    // Each value is narrowed to float; callers pass the clock value already negated.
    w.PutFloat(static_cast<float>(a));
    w.PutFloat(static_cast<float>(b));
    w.PutFloat(static_cast<float>(c));
    w.PutFloat(static_cast<float>(clock));
    // The signed ms time is written as its 32-bit pattern.
    w.PutU32(static_cast<uint32_t>(FixTimeMs(fix)));
}

// Position byte bit 2 asks for the height above mean sea level instead of the ellipsoid's.
double SelectedHeight(const PositionFix& fix, const ZEMPPortOptions& options)
{
    return (options.positionByte & 0x04) ? fix.receivedSeaLevelHeight : fix.receivedEllipsoidHeight;
}

// The double-precision forms: three values, the negated clock bias and the fix time.
void PutDoubleFixValues(CByteWriter& w, double a, double b, double c, const PositionFix& fix)
{
    w.PutDouble(a);
    w.PutDouble(b);
    w.PutDouble(c);
    // The clock bias is negated here, so the double-precision callers pass only the three values.
    w.PutDouble(-fix.clockBias);
    w.PutU32(static_cast<uint32_t>(FixTimeMs(fix)));
}

} // namespace

OLIXPacketOut* CZEMPReports::GenPosECEF_0x42(const PositionFix* fix)
{
    OLIXPacketOut* packet = fix ? BeginReport(0x42) : nullptr;
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    // The single-precision ECEF report carries no clock value: three floats, then the time.
    for (double axis : fix->ecefPosition)
        w.PutFloat(static_cast<float>(axis));
    w.PutU32(static_cast<uint32_t>(FixTimeMs(*fix)));
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenPosECEFDouble_0x83(const PositionFix* fix)
{
    OLIXPacketOut* packet = fix ? BeginReport(0x83) : nullptr;
    if (!packet)
        return nullptr;
    // The double-precision ECEF report carries the negated clock bias as its fourth value.
    PutDoubleFixValues(packet->Writer(), fix->ecefPosition[0], fix->ecefPosition[1], fix->ecefPosition[2], *fix);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenPosLLADouble_0x84(const PositionFix* fix, const ZEMPPortOptions& options)
{
    OLIXPacketOut* packet = fix ? BeginReport(0x84) : nullptr;
    if (!packet)
        return nullptr;
    PutDoubleFixValues(packet->Writer(), fix->receivedLatitude, fix->receivedLongitude, SelectedHeight(*fix, options),
                       *fix);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenVelECEF_0x43(const PositionFix* fix)
{
    OLIXPacketOut* packet = fix ? BeginReport(0x43) : nullptr;
    if (!packet)
        return nullptr;
    // Velocity reports carry the negated clock drift as their fourth value.
    PutFixValues(packet->Writer(), fix->ecefVelocity[0], fix->ecefVelocity[1], fix->ecefVelocity[2], -fix->clockDrift,
                 *fix);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenPosLLA_0x4A(const PositionFix* fix, const ZEMPPortOptions& options)
{
    OLIXPacketOut* packet = fix ? BeginReport(0x4A) : nullptr;
    if (!packet)
        return nullptr;
    // Single-precision LLA carries the negated clock bias, like the double-precision form's fourth
    // value.
    PutFixValues(packet->Writer(), fix->receivedLatitude, fix->receivedLongitude, SelectedHeight(*fix, options),
                 -fix->clockBias, *fix);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenVelENU_0x56(const PositionFix* fix)
{
    OLIXPacketOut* packet = fix ? BeginReport(0x56) : nullptr;
    if (!packet)
        return nullptr;
    // ENU velocity has the same shape as the ECEF velocity report, taken from the fix's velocity
    // values.
    PutFixValues(packet->Writer(), fix->velocity[0], fix->velocity[1], fix->velocity[2], -fix->clockDrift, *fix);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenIOOptions_0x55(const ZEMPPortOptions& options)
{
    OLIXPacketOut* packet = BeginReport(0x55);
    if (!packet)
        return nullptr;
    // The port's four option bytes in order: position, velocity, timing, auxiliary.
    const uint8_t bytes[] = {options.positionByte, options.velocityByte, options.timingByte, options.auxiliaryByte};
    packet->Writer().PutBytes(bytes, sizeof bytes);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenOscillatorOffset_0x4D(float clockDrift)
{
    OLIXPacketOut* packet = BeginReport(0x4D);
    if (!packet)
        return nullptr;
    // The float drift is widened to double for the multiply, then narrowed back to float.
    packet->Writer().PutFloat(static_cast<float>(static_cast<double>(clockDrift) * kPerL1Wavelength));
    return FinishReport(packet);
}

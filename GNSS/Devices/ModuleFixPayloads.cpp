/*
 * Serialises the epoch reports in wire order; the fix payload's layout depends on its sub-ID, with
 * the mini form dropping each satellite's system and most trailing blocks, and both forms ending
 * in the same tail.
 */
#include "Devices/ModuleFixPayloads.h"

namespace devices {

void NoFixPayload::Write(PayloadWriter& out) const
{
    out.Put(timeOfWeek).Put(reason);
}

void FixPayload::Write(PayloadWriter& out) const
{
    const auto usedCount = static_cast<uint8_t>(used.size());
    out.Put(timeOfWeek).Put(clockBias).Put(valueB).Put(clockDrift).Put(week).Put(status);
    if (subId == kFull)
        out.Put(static_cast<uint8_t>(listQ.size()));
    // In the full form the used count follows list Q's count; in the mini form it comes straight
    // after the status.
    out.Put(usedCount).PutEach(covariance).Put(latitude).Put(longitude).Put(altitude).Put(ellipsoidHeight);
    out.PutEach(ecef).PutEach(velocityEnu).PutEach(velocityEcef);
    if (subId == kMini) {
        // i runs up to used.size(), so used.size() + 1 values go out even when no satellite is
        // used; at() throws when fewer are held.
        for (size_t i = 0; i <= used.size(); ++i)
            out.Put(satelliteValues.at(i));
        out.PutEach(dilutions);
        for (const UsedSatellite& s : used)
            out.Put(s.number).Put(s.issue).Put(s.channel);
        out.PutEach(std::span<const uint8_t>(solution, 6));
    } else {
        out.PutEach(dilutions).PutEach(std::span<const uint32_t>(listQ));
        for (const UsedSatellite& s : used)
            out.Put(s.number).Put(s.system).Put(s.issue).Put(s.channel);
        // Four used satellites send five (listP, value) pairs; when none is used, none are sent.
        for (size_t i = 0; !used.empty() && i <= used.size(); ++i)
            out.Put(listP.at(i)).Put(satelliteValues.at(i));
        out.Put(valueE).Put(static_cast<uint8_t>(pairs.size()));
        for (const auto& [first, second] : pairs)
            out.Put(first).Put(second);
        out.PutEach(solution).Put(stationId).PutEach(doubleTriple).Put(correctionAge);
    }
    out.Put(correctionsUsed).PutEach(valuesH).PutEach(mode);
}

void RtkFixPayload::Write(PayloadWriter& out) const
{
    out.Put(timeOfWeek).Put(timeOfWeekSeconds).Put(week).Put(solutionType).Put(r1).Put(r2).Put(quality);
    out.PutEach(ecef).PutEach(covariance).PutEach(dilutions).Put(residual).Put(carried);
    out.Put(static_cast<uint8_t>(satellites.size())).Put(countByte);
    // Satellites go out column by column: every number, then every system, then every byte.
    for (const RtkSatellite& s : satellites)
        out.Put(s.number);
    for (const RtkSatellite& s : satellites)
        out.Put(s.system);
    for (const RtkSatellite& s : satellites)
        out.Put(s.byte);
    out.Put(correctionAge).Put(value1).PutEach(bytes).Put(double1).Put(byte1).Put(double2).PutEach(bytes2);
    out.Put(value2).Put(r3).Put(r4).Put(r5).Put(stationId);
}

} // namespace devices

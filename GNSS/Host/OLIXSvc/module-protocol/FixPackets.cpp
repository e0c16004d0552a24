/*
 * Describes and serialises the module's fix packets. Each payload layout is written once as a
 * template walk over the record's fields. DecodePayload and EncodePayload hand that same walk to
 * DecodeWith or EncodeWith, so both directions keep one field order. The fix packet picks its full
 * or mini layout from its sub-ID, and counts walked early in a layout bound the lists walked
 * later. Describe multiplies radians, or converts ECEF coordinates, into degrees for a one-line
 * summary.
 */
#include "Host/OLIXSvc/module-protocol/FixPackets.h"

#include "Host/OLIXSvc/module-protocol/Geodetic.h"
#include "Host/OLIXSvc/module-protocol/PayloadIo.h"

namespace {

// 180 / pi; latitude and longitude are multiplied by it only for printing.
constexpr double kDegreesPerRadian = 57.29577951308232;

template <class Io, class R>
void WalkNoFix(Io& io, R& r)
{
    io(r.timeOfWeek);
    io(r.reason);
}

// Fields up to the used count are common to both fix forms, except that the full form sends list
// Q's count between the status byte and the used count.
template <class Io, class R>
void WalkFixHead(Io& io, R& r, bool full)
{
    io(r.timeOfWeek);
    io(r.clockBias);
    io(r.valueB);
    io(r.clockDrift);
    io(r.gpsWeek);
    io(r.status);
    // Only the full form carries list Q, so its count is walked only there; Count gets the
    // record's room for the list as its bound.
    if (full)
        io.Count(r.listQCount, FixRecord::kListQRoom);
    io.Count(r.usedCount, FixRecord::kMaxUsed);
    io(r.positionCovariance);
    io(r.latitude);
    io(r.longitude);
    io(r.altitude);
    io(r.ellipsoidHeight);
    io(r.ecefPosition);
    io(r.velocity);
    io(r.ecefVelocity);
}

template <class Io, class R>
void WalkDilutions(Io& io, R& r)
{
    io(r.dilutions.pdop);
    io(r.dilutions.hdop);
    io(r.dilutions.vdop);
    io(r.dilutions.fourth);
    io(r.dilutionsCarried);
}

template <class Io, class R>
void WalkSolutionS0ToS5(Io& io, R& r)
{
    io(r.solutionS0);
    io(r.dimension);
    io(r.correctionMode);
    io(r.correctionStatus);
    io(r.correctionSource);
    io(r.solutionS5);
}

template <class Io, class R>
void WalkFixTail(Io& io, R& r)
{
    io(r.correctionsUsed);
    io(r.valuesH);
    io(r.modeT0);
    io(r.modeT1);
    io(r.fixTypeFamily);
    io(r.modeT3);
    io(r.baroAided);
}

// 227 + 4q + 4n + 2c bytes, plus 8(n + 1) when n is not 0.
template <class Io, class R>
void WalkFullFix(Io& io, R& r)
{
    WalkFixHead(io, r, true);
    WalkDilutions(io, r);
    io.Each(r.listQCount, [&](size_t i) { io(r.listQ[i]); });
    io.Each(r.usedCount, [&](size_t i) {
        io(r.usedNumbers[i]);
        io(r.usedSystems[i]);
        io(r.usedEphemerisIssues[i]);
        io(r.usedChannels[i]);
    });
    // List P and the satellite values hold usedCount + 1 entries and are left out entirely when
    // nothing is used: with n = 3 four pairs go, with n = 0 none.
    if (r.usedCount != 0) {
        io.Each(r.usedCount + 1u, [&](size_t i) {
            io(r.listP[i]);
            io(r.satelliteValues[i]);
        });
    }
    io(r.valueE);
    // The pair count is walked right before its pairs, unlike the used count, which came in the
    // head.
    io.Count(r.pairCount, FixRecord::kPairRoom);
    io.Each(r.pairCount, [&](size_t i) {
        io(r.pairFirst[i]);
        io(r.pairSecond[i]);
    });
    WalkSolutionS0ToS5(io, r);
    io(r.sbasSatellite);
    io(r.solutionS7);
    io(r.solutionS8);
    io(r.referenceStationId);
    io(r.doubleTriple);
    io(r.correctionAge);
    WalkFixTail(io, r);
}

// 192 + 7n bytes: the satellite values are sent also for n = 0.
template <class Io, class R>
void WalkMiniFix(Io& io, R& r)
{
    WalkFixHead(io, r, false);
    // These values come before the dilutions here, unlike the full form. With n = 0 one value
    // still goes, so a mini fix with no used satellites is 192 bytes.
    io.Each(r.usedCount + 1u, [&](size_t i) { io(r.satelliteValues[i]); });
    WalkDilutions(io, r);
    io.Each(r.usedCount, [&](size_t i) {
        io(r.usedNumbers[i]);
        io(r.usedEphemerisIssues[i]);
        io(r.usedChannels[i]);
    });
    WalkSolutionS0ToS5(io, r);
    WalkFixTail(io, r);
}

template <class Io, class R>
void WalkFix(Io& io, R& r, uint32_t subId)
{
    // The sub-ID is the packet's own m_subId, so it must be set before a decode or encode; any
    // other value fails the walk.
    if (subId == 1)
        WalkFullFix(io, r);
    else if (subId == 2)
        WalkMiniFix(io, r);
    else
        io.Fail();
}

// 193 + 3N bytes; each per-satellite list goes whole, one after the other.
template <class Io, class R>
void WalkRTKFix(Io& io, R& r)
{
    io(r.timeOfWeek);
    io(r.timeOfWeekSeconds);
    io(r.gpsWeek);
    io(r.solutionType);
    io(r.statusR1);
    io(r.statusR2);
    io(r.quality);
    io(r.ecefPosition);
    io(r.positionCovariance);
    io(r.dilutions.pdop);
    io(r.dilutions.hdop);
    io(r.dilutions.vdop);
    io(r.dilutions.fourth);
    io(r.residual);
    io(r.carriedDouble);
    // The count is walked once and drives all three list walks below; countByte is a separate byte
    // that does not drive them. With N = 10 the payload is 223 bytes.
    io.Count(r.satelliteCount, RTKFixRecord::kSatelliteRoom);
    io(r.countByte);
    io.Each(r.satelliteCount, [&](size_t i) { io(r.satelliteNumbers[i]); });
    io.Each(r.satelliteCount, [&](size_t i) { io(r.satelliteSystems[i]); });
    io.Each(r.satelliteCount, [&](size_t i) { io(r.satelliteBytes[i]); });
    io(r.correctionAge);
    io(r.value1);
    io(r.byte1);
    io(r.byte2);
    io(r.byte3);
    io(r.noCorrections);
    io(r.precise);
    io(r.double1);
    io(r.byte4);
    io(r.double2);
    io(r.byte5);
    io(r.byte6);
    io(r.value2);
    io(r.statusR3);
    io(r.statusR4);
    io(r.statusR5);
    io(r.referenceStationId);
}

} // namespace

int CNoFixPacket::Describe(char* buffer, size_t capacity) const
{
    return FormatText(buffer, capacity, "No Fix packet - msec: %d, reason: %d", static_cast<int>(m_record.timeOfWeek),
        m_record.reason);
}

bool CNoFixPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkNoFix(io, m_record); });
}

bool CNoFixPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkNoFix(io, m_record); });
}

int CFixPacket::GetLogName(char* buffer, size_t capacity) const
{
    // Chooses the name from the sub-ID, so it follows whichever form the packet holds.
    const char* name = m_subId == 1 ? "FullFix" : m_subId == 2 ? "MiniFix" : "Unknown";
    return FormatText(buffer, capacity, "%s", name);
}

int CFixPacket::Describe(char* buffer, size_t capacity) const
{
    char form[10];
    // The longest label, "Unknown ", is 8 characters, so the 10-byte buffer holds it with its
    // terminator.
    FormatText(form, sizeof form, "%s", m_subId == 1 ? "Full " : m_subId == 2 ? "Mini " : "Unknown ");
    return FormatText(buffer, capacity, "%s Fix Packet - msec: %d   lat: %.8f   lon: %.8f   alt: %f %d", form,
        static_cast<int>(m_record.timeOfWeek), m_record.latitude * kDegreesPerRadian,
        m_record.longitude * kDegreesPerRadian, m_record.ellipsoidHeight, m_record.usedCount);
}

bool CFixPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkFix(io, m_record, m_subId); });
}

bool CFixPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkFix(io, m_record, m_subId); });
}

int CRTKNoFixPacket::Describe(char* buffer, size_t capacity) const
{
    return FormatText(buffer, capacity, "RTK NoFix Packet - msec: %d", static_cast<int>(m_record.timeOfWeek));
}

// The payload is empty, so decoding consumes no bytes and leaves the record untouched, and
// encoding writes none.
bool CRTKNoFixPacket::DecodePayload(CByteReader&) { return true; }
bool CRTKNoFixPacket::EncodePayload(CByteWriter&) const { return true; }

int CRTKFixPacket::Describe(char* buffer, size_t capacity) const
{
    const RTKFixRecord& r = m_record;
    // The summary takes its position from the ECEF coordinates. Longitude comes back in 0 to 2 pi,
    // so a point at 90 degrees west prints as 270.
    const GeodeticPosition position = EcefToGeodetic(r.ecefPosition[0], r.ecefPosition[1], r.ecefPosition[2]);
    return FormatText(buffer, capacity,
        "RTK Fix Packet - msec: %d   lat: %.8f   lon: %.8f   alt: %f svs: %d age: %.1f %d/%d/%d/%d/%d/%d",
        static_cast<int>(r.timeOfWeek), position.latitude * kDegreesPerRadian, position.longitude * kDegreesPerRadian,
        position.height, r.satelliteCount, r.correctionAge, r.solutionType, r.statusR1, r.statusR2, r.statusR3,
        r.statusR4, r.statusR5);
}

bool CRTKFixPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkRTKFix(io, m_record); });
}

bool CRTKFixPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkRTKFix(io, m_record); });
}

/*
 * Writes the navigation payloads field by field in wire order. Almanac and ephemeris pick their
 * block by sub-ID, the module system code. GLONASS and SBAS have their own blocks, Galileo adds
 * fields or takes its own block, and the remaining codes up to BeiDou share the Kepler or GPS-type
 * layout. Shared parts such as OrbitPart and WordPair write themselves in place.
 */
#include "Devices/ModuleNavigationPayloads.h"

namespace devices {

namespace {
void WriteKepler(PayloadWriter& out, const KeplerAlmanacBlock& b, bool galileo)
{
    out.Put(b.eccentricity).Put(b.referenceTime).Put(b.inclination).Put(b.ascensionRate).Put(b.sqrtA);
    out.Put(b.ascension).Put(b.perigee).Put(b.meanAnomaly).Put(b.clockBias).Put(b.clockDrift);
    out.PutEach(b.at42).Put(b.timeValue).Put(b.week).Put(b.at72).Put(b.at74).Put(b.at75).Put(b.at76).Put(b.health);
    // Only Galileo almanacs carry these four fields, which makes a Galileo Kepler block 7 bytes
    // longer than a GPS, QZSS or BeiDou one.
    if (galileo)
        out.Put(b.at79).Put(b.at83).Put(b.at84).Put(b.at85);
}

void WriteGpsEphemeris(PayloadWriter& out, const GpsEphemerisBlock& b)
{
    out.Put(b.timeValue).Put(b.clock6).Put(b.clock10).Put(b.clockTime14).Put(b.clock18).Put(b.clock22);
    out.Put(b.clock26).Put(b.clock30).Put(b.clock34).Put(b.clock36).PutEach(b.clock38);
    b.orbit.Write(out);
    out.Put(b.ephemerisSatellite).PutEach(b.at194);
}

void WriteGalileoEphemeris(PayloadWriter& out, const GalileoEphemerisBlock& b)
{
    out.Put(b.satellite).Put(b.at3).Put(b.at4);
    b.orbit.Write(out);
    b.pair159.Write(out);
    out.Put(b.at165).Put(b.at167).Put(b.at168).Put(b.at169).PutEach(b.at170).PutEach(b.at173).PutEach(b.at176);
    out.Put(b.at179).PutEach(b.at183).Put(b.at215).Put(b.at216).Put(b.at224).Put(b.at225).Put(b.at226).Put(b.at227);
}
} // namespace

void AlmanacPayload::Write(PayloadWriter& out) const
{
    out.Put(satellite).Put(systemIndex);
    if (subId == kCodeGlonass) {
        const GlonassAlmanacBlock& b = glonass;
        out.PutEach(b.at2).Put(b.at66).Put(b.at68).Put(b.at69).Put(b.at70).Put(b.at71);
    } else if (subId == kCodeSbas) {
        out.PutEach(sbas.at2).Put(sbas.at50).Put(sbas.at54).Put(sbas.at56).Put(sbas.at57);
    } else if (subId <= kCodeBeidou) {
        WriteKepler(out, kepler, subId == kCodeGalileo);
    }
}

void OrbitPart::Write(PayloadWriter& out) const
{
    out.PutEach(doubles).PutEach(singles).Put(perSatellite).Put(last);
}

void WordPair::Write(PayloadWriter& out) const
{
    out.Put(word).Put(value);
}

void EphemerisPayload::Write(PayloadWriter& out) const
{
    out.Put(satellite).Put(systemIndex);
    if (subId == kCodeGlonass) {
        const GlonassEphemerisBlock& b = glonass;
        out.PutEach(b.at2).PutEach(b.at114).PutEach(b.at134).Put(b.at142).Put(b.at143).Put(b.at144);
        out.Put(b.slot).Put(b.at146).PutEach(b.at148);
    } else if (subId == kCodeSbas) {
        out.PutEach(sbas.at2).Put(sbas.at90).Put(sbas.at94).Put(sbas.at96).Put(sbas.at97);
    } else if (subId == kCodeGalileo) {
        WriteGalileoEphemeris(out, galileo);
    } else if (subId <= kCodeBeidou) {
        WriteGpsEphemeris(out, gps);
    }
}

void UtcPayload::Write(PayloadWriter& out) const
{
    out.PutEach(at0).Put(at8).Put(referenceTime).Put(leapSeconds).Put(referenceWeek).Put(changeWeek);
    out.Put(changeDay).Put(leapSecondsAfter).Put(at26);
}

void IonoPayload::Write(PayloadWriter& out) const
{
    out.PutEach(coefficients).Put(at32);
}

void GpsMessagePayload::Write(PayloadWriter& out) const
{
    out.Put(at0).Put(at1).Put(at5).PutEach(message);
}

void AlmanacHealthPayload::Write(PayloadWriter& out) const
{
    out.Put(first);
    // Sub-ID 0 sends all 32 health bytes and sub-ID 4 only the first five. Any other sub-ID sends
    // just first and last.
    if (subId == 0)
        out.PutEach(health);
    else if (subId == 4)
        out.PutEach(std::span<const uint8_t>(health, 5));
    out.Put(last);
}

void RawNavPayload::Write(PayloadWriter& out) const
{
    out.PutEach(words).Put(at40).Put(at41).Put(at42).Put(at43).Put(at44);
}

void WaasMessagePayload::Write(PayloadWriter& out) const
{
    out.Put(at0).PutEach(message).Put(at36).Put(at38).Put(at39).Put(at40);
}

void WaasIonoPayload::Write(PayloadWriter& out) const
{
    out.PutEach(at0);
    // All 201 grid points go out at 4 bytes each, so the payload length is fixed: 56 + 804 + 1 =
    // 861 bytes.
    for (const GridPoint& point : grid)
        out.Put(point.value).Put(point.first).Put(point.second);
    out.Put(last);
}

void GalileoSystemDataPayload::Write(PayloadWriter& out) const
{
    out.Put(at0).Put(at1).Put(at2).Put(at3);
    pair7.Write(out);
    out.PutEach(at13).PutEach(at37);
    // The nested UTC block is written by UtcPayload itself, so its 27 bytes sit between at37
    // (ending at offset 42) and at69.
    utc.Write(out);
    out.PutEach(at69).Put(at85).Put(at89).Put(at91).Put(at92);
}

} // namespace devices

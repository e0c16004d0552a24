// The module's two position solutions turned into position fixes: the full fix into the OLIX fix,
// the RTK fix into the OVARA fix. Both are converted in place, so fields a conversion does not set
// keep the values of the previous epoch.
#include "Host/OLIXSvc/receiver/ReceiverState.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/module-protocol/Geodetic.h"
#include "Host/OLIXSvc/receiver/PacketRecord.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The constellation mask bit of a satellite-naming system index; 0 for an unknown one.
uint8_t ConstellationBitOf(uint8_t system)
{
    // An index of 6 or more gets 0, adding no bit to a mask; the order matches the naming indices
    // that kSystems produces.
    static constexpr uint8_t kBits[] = {eConstellationGps, eConstellationSbas, eConstellationGlonass,
        eConstellationGalileo, eConstellationQzss, eConstellationBeidou};
    return system < std::size(kBits) ? kBits[system] : 0;
}

// The satellite-naming system index of a system in the RTK fix's own numbering; false when unknown.
bool NamingSystemOfRtk(uint8_t rtkSystem, uint8_t& system)
{
    // 0 GPS, 1 GLONASS, 2 Galileo, 3 to 5 SBAS, 6 QZSS, 7 BeiDou.
    static constexpr uint8_t kSystems[] = {0, 2, 3, 1, 1, 1, 4, 5};
    if (rtkSystem >= std::size(kSystems))
        return false;
    system = kSystems[rtkSystem];
    return true;
}

bool IsDifferentialMode(uint8_t correctionMode)
{
    // Only modes 1, 3 and 5 count as differential; any other value, 0 included, leads to an
    // autonomous fix type and no correction fields.
    return correctionMode == 1 || correctionMode == 3 || correctionMode == 5;
}

// The fix type of the module's mode byte T2 (0 or 1) and its corrections; `current` when they
// name none.
uint32_t OlixFixType(uint8_t family, const FixRecord& r, uint32_t current)
{
    if (!IsDifferentialMode(r.correctionMode))
        return family == 0 ? eFixOlixAutonomous : eFixOlixAutonomousT1;
    if (r.correctionSource == 1)
        return family == 0 ? eFixOlixSbas : eFixOlixSbasT1;
    if (r.correctionSource == 2)
        return family == 0 ? eFixOlixStation : eFixOlixStationT1;
    // A differential mode with a source other than 1 or 2 keeps the fix type of the previous
    // epoch.
    return current;
}

int32_t SignExtended(uint16_t week)
{
    // The week is read as a signed 16-bit value, so 0xFFFF becomes -1, which the callers' cast to
    // uint32_t turns into 0xFFFFFFFF.
    return static_cast<int16_t>(week);
}

// Non-finite module values never reach a derived value or a published fix.
void Finish(PositionFix& fix)
{
    fix.ReplaceNonFiniteValues();
    fix.ComputeVelocityAndEllipse();
    fix.ReplaceNonFiniteValues();
}

} // namespace

// Fills the OLIX fix from a full fix record and always returns 1; it also keeps the geoid
// separation that ConvertRtkFix subtracts from its ellipsoid height.
int CReceiverState::ConvertFullFix(const FixRecord& r)
{
    PositionFix& fix = m_olixFix->Fix();
    fix.source = eFixSourceOlix;
    fix.valid = 1;
    // Age and status are cleared first so an autonomous epoch does not show the last differential
    // values; correctionStation is not cleared here.
    fix.correctionAge = 0.0f;
    fix.correctionStatus = 0;

    const uint8_t family = r.fixTypeFamily;
    if (family == 0 || family == 1) {
        fix.fixType = OlixFixType(family, r, fix.fixType);
        if (IsDifferentialMode(r.correctionMode)) {
            fix.correctionAge = r.correctionAge;
            fix.correctionStatus = r.correctionStatus;
            if (r.correctionSource == 1)
                fix.correctionStation = r.sbasSatellite;
            else if (r.correctionSource == 2)
                fix.correctionStation = r.referenceStationId;
        }
    }

    fix.latitude = r.latitude;
    fix.longitude = r.longitude;
    fix.seaLevelHeight = r.altitude;
    fix.ellipsoidHeight = r.ellipsoidHeight;
    std::copy(std::begin(r.ecefPosition), std::end(r.ecefPosition), fix.ecefPosition);
    std::copy(std::begin(r.velocity), std::end(r.velocity), fix.velocity);
    std::copy(std::begin(r.ecefVelocity), std::end(r.ecefVelocity), fix.ecefVelocity);
    fix.clockBias = r.clockBias;
    fix.clockDrift = r.clockDrift;
    fix.carriedValueE = r.valueE;
    std::copy(std::begin(r.positionCovariance), std::end(r.positionCovariance), fix.positionCovariance);
    fix.dilutions[0] = r.dilutions.pdop;
    fix.dilutions[1] = r.dilutions.hdop;
    fix.dilutions[2] = r.dilutions.vdop;
    fix.dilutions[3] = r.dilutions.fourth;
    // Capped at the record's room, so the loop never reads past the record's arrays.
    fix.usedCount = std::min<uint8_t>(r.usedCount, FixRecord::kSatelliteRoom);
    for (uint8_t i = 0; i < fix.usedCount; ++i) {
        fix.usedNumbers[i] = r.usedNumbers[i];
        fix.usedSystems[i] = r.usedSystems[i];
        fix.usedChannels[i] = r.usedChannels[i];
        fix.satelliteValues[i] = r.satelliteValues[i];
        fix.constellationMask |= ConstellationBitOf(r.usedSystems[i]);
    }

    fix.timeOfWeek = r.timeOfWeek * 0.001;
    fix.gpsWeek = static_cast<uint32_t>(SignExtended(r.gpsWeek));
    fix.quality = 0;
    std::fill(std::begin(fix.reserved), std::end(fix.reserved), 0u);
    // Other dimension values keep the previous flag; ComputeErrorEllipse counts four unknowns for
    // flag 1 and three otherwise.
    if (r.dimension == 0 || r.dimension == 1)
        fix.solutionFlag = r.dimension;
    // correctionsCurrent is only ever cleared here, so a nonzero correctionsUsed keeps its
    // previous value.
    if (r.correctionsUsed == 0)
        fix.correctionsCurrent = 0;
    fix.baroAided = r.baroAided != 0 ? 1 : 0;

    Finish(fix);
    // E.g. an ellipsoid height of 95.3 m and an altitude of 48.1 m give 47.2 m; a non-finite
    // result leaves the last good separation.
    const double separation = r.ellipsoidHeight - r.altitude;
    if (std::isfinite(separation))
        m_geoidSeparation = separation;
    return 1;
}

// Fills the OVARA fix from an RTK record, using the stored measurement and config packets; it
// always returns 1, so a caller learns validity from fix.valid.
int CReceiverState::ConvertRtkFix(const RTKFixRecord& r)
{
    PositionFix& fix = m_ovaraFix->Fix();
    fix.source = eFixSourceOvara;
    fix.timeOfWeek = r.timeOfWeekSeconds;
    fix.gpsWeek = static_cast<uint32_t>(SignExtended(r.gpsWeek));

    const COLIXPacketBase* measurement = Stored(eStoredMeasurement);
    const COLIXPacketBase* config = Stored(eStoredConfig);
    if (r.solutionType == 0 || !measurement || !config) {
        fix.valid = 0;
        CReporter::LogInfo("No Ovara pos received %.1f", r.timeOfWeekSeconds);
        Finish(fix);
        return 1;
    }
    const GeodeticPosition geodetic = EcefToGeodetic(r.ecefPosition[0], r.ecefPosition[1], r.ecefPosition[2]);
    // A non-finite conversion returns before any position field is written, so those keep the
    // previous epoch's values.
    if (!std::isfinite(geodetic.latitude) || !std::isfinite(geodetic.longitude) || !std::isfinite(geodetic.height)) {
        Finish(fix);
        return 1;
    }

    fix.solutionFlag = r.noCorrections == 0 ? 1 : 0;
    // Solution types 7 and 8 are float, 9 and 10 fixed; any other keeps the previous type.
    if (r.solutionType == 7 || r.solutionType == 8)
        fix.fixType = eFixOvaraFloat;
    else if (r.solutionType == 9 || r.solutionType == 10)
        fix.fixType = eFixOvaraFixed;
    fix.secondStatus = 1;
    if (r.quality <= 10)
        fix.quality = r.quality;
    fix.precise = r.precise;

    fix.latitude = geodetic.latitude;
    // Longitudes above pi are wrapped: 4.0 rad becomes 4.0 - 6.2832 = -2.2832 rad.
    fix.longitude = geodetic.longitude > std::numbers::pi ? geodetic.longitude - 2 * std::numbers::pi : geodetic.longitude;
    fix.ellipsoidHeight = geodetic.height;
    // m_geoidSeparation comes from the last full fix that had a finite one, so it matches this
    // epoch only if ConvertFullFix already ran for it.
    fix.seaLevelHeight = geodetic.height - m_geoidSeparation;
    std::copy(std::begin(r.ecefPosition), std::end(r.ecefPosition), fix.ecefPosition);

    const PositionFix& olix = m_olixFix->Fix();
    // Velocity and clock terms come from the OLIX fix only when IsSameEpoch matches the two times;
    // otherwise the previous ones stay.
    if (IsSameEpoch(r.timeOfWeekSeconds, olix.timeOfWeek)) {
        std::copy(std::begin(olix.velocity), std::end(olix.velocity), fix.velocity);
        std::copy(std::begin(olix.ecefVelocity), std::end(olix.ecefVelocity), fix.ecefVelocity);
        fix.clockBias = olix.clockBias;
        fix.clockDrift = olix.clockDrift;
    }

    // xx, xy, xz, yy, yz, zz of the 3 x 3 matrix.
    static constexpr int kCovarianceTerms[] = {0, 1, 2, 4, 5, 8};
    // The row-major indices pick the upper triangle in the order ComputeErrorEllipse unpacks as
    // {c0,c1,c2},{c1,c3,c4},{c2,c4,c5}.
    for (int i = 0; i < 6; ++i)
        fix.positionCovariance[i] = static_cast<float>(r.positionCovariance[kCovarianceTerms[i]]);
    fix.correctionAge = static_cast<float>(r.correctionAge);
    fix.correctionStatus = 0;
    fix.correctionsCurrent = r.correctionAge <= 2.0 ? 1 : 0;
    fix.correctionStation = r.referenceStationId;
    std::fill(std::begin(fix.reserved), std::end(fix.reserved), 0u);
    fix.dilutions[0] = r.dilutions.pdop;
    fix.dilutions[1] = r.dilutions.hdop;
    fix.dilutions[2] = r.dilutions.vdop;
    fix.dilutions[3] = r.dilutions.fourth;
    fix.usedCount = std::min<uint8_t>(r.satelliteCount, RTKFixRecord::kSatelliteRoom);
    fix.carriedValue = r.carriedDouble;
    fix.accuracy.residualRss = r.residual;

    const MeasurementRecord& epoch = *RecordOf<MeasurementRecord>(*measurement);
    for (uint8_t i = 0; i < fix.usedCount; ++i) {
        fix.usedNumbers[i] = r.satelliteNumbers[i];
        fix.satelliteBytes[i] = r.satelliteBytes[i];
        uint8_t system = 0;
        // An unknown RTK system skips the satellite, so its usedSystems and usedChannels entries
        // keep the previous epoch's values.
        if (!NamingSystemOfRtk(r.satelliteSystems[i], system))
            continue;
        fix.usedSystems[i] = system;
        fix.constellationMask |= ConstellationBitOf(system);
        // Blocks sit in the slot of their channel number, so every slot is looked at, and a
        // number alone would confuse GPS 5 with GLONASS 5.
        for (uint8_t slot = 0; slot < MeasurementRecord::kChannels; ++slot) {
            const ChannelBlock& block = epoch.channels[slot];
            // Satellite number 0 marks an empty slot; when no slot matches, usedChannels keeps its
            // old entry.
            if (block.satelliteNumber != 0 && block.satelliteNumber == r.satelliteNumbers[i] && block.system == system) {
                fix.usedChannels[i] = slot;
                break;
            }
        }
    }
    // The age must be strictly below the first limit: with a limit of 60, an age of 59.9 is valid
    // and 60.0 is not.
    const float ageLimit = RecordOf<ConfigRecord>(*config)->correctionAgeLimits[0];
    fix.valid = fix.correctionAge < ageLimit ? 1 : 0;

    Finish(fix);
    return 1;
}

// The sentences of the fix itself: GGA, GLL, VTG, RMC and GST, and ZDA of the time base's time.
#include "Host/OLIXSvc/output/NMEAFields.h"
#include "Host/OLIXSvc/output/NMEAOutputHandler.h"
#include "Host/OLIXSvc/output/NMEASentenceRules.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kKnotsPerMetrePerSecond = 1.9438444924406046;
constexpr double kKmhPerMetrePerSecond = 3.6;

// Version 1 ports always use the GP talker; other ports take the talker SelectTalker picks from
// the epoch.
const char* VersionTalker(const NMEAEpochContext& context, const NMEAPortOptions& options)
{
    return options.Version() == 1 ? "GP" : CNMEAOutputHandler::SelectTalker(context);
}

void AddPosition(CNMEAPacketOut& packet, const PositionFix& fix, uint32_t decimals)
{
    // The hemisphere letter is written only for a finite angle within a quarter turn (latitude) or
    // half turn (longitude); zero counts as N or E.
    const bool latitudeOk = std::isfinite(fix.latitude) && std::fabs(fix.latitude) <= M_PI / 2;
    const bool longitudeOk = std::isfinite(fix.longitude) && std::fabs(fix.longitude) <= M_PI;
    NMEAAddLatLon(packet, fix.latitude, true, decimals);
    NMEAAddField(packet, latitudeOk ? (fix.latitude >= 0.0 ? "N" : "S") : nullptr);
    NMEAAddLatLon(packet, fix.longitude, false, decimals);
    NMEAAddField(packet, longitudeOk ? (fix.longitude >= 0.0 ? "E" : "W") : nullptr);
}

void AddEmptyFields(CNMEAPacketOut& packet, int count)
{
    for (int i = 0; i < count; ++i)
        NMEAAddField(packet);
}

// Course over ground in degrees as VTG and RMC print it: 359.5 and above show as 0.
double CourseDegrees(const PositionFix& fix)
{
    const double course = fix.heading * kDegreesPerRadian;
    return course >= 359.5 ? 0.0 : course;
}

double SpeedOf(const PositionFix& fix, uint8_t flags)
{
    return flags & eNMEASpeed3d ? fix.speed3d : fix.horizontalSpeed;
}

uint32_t CountedSatellites(const uint8_t* systems, uint32_t count, uint32_t version)
{
    uint32_t counted = 0;
    // At most kSatelliteRoom entries are read, whatever count says, and only the systems
    // NMEACountsSystem accepts for the port's version are counted.
    for (uint32_t i = 0; i < count && i < PositionFix::kSatelliteRoom; ++i)
        counted += NMEACountsSystem(systems[i], version) ? 1 : 0;
    return counted;
}

} // namespace

CNMEAPacketOut* CNMEAOutputHandler::MakeGGA(const NMEAEpochContext& context, const NMEAPortOptions& options)
{
    CNMEAPacketOut* packet = GetFreePacket();
    if (!packet)
        return nullptr;
    const uint8_t flags = options.m_GGAFlags;
    const bool invalid = NMEAIsInvalid(context, flags, false);
    const PositionFix* fix = NMEAFixOf(context);
    NMEABeginSentence(*packet, VersionTalker(context, options), "GGA");
    // If there is no valid fix, or the fix fails the port's validity rules while
    // eNMEAInvalidKeepsPosition is clear, GGA still writes all fourteen fields. It fills in only
    // quality 0, the selected satellite count and the unit letters.
    if (!context.m_FixValid || !fix || (invalid && !(flags & eNMEAInvalidKeepsPosition))) {
        const SVSelectionRecord& selection = context.m_SVSelection;
        AddEmptyFields(*packet, 5);
        NMEAAddField(*packet, "0");
        // The satellite count here comes from the stored selection, since there is no fix whose
        // used satellites could be reported.
        NMEAAddField(*packet, "%02u", CountedSatellites(selection.satelliteSystems, selection.count, options.Version()));
        AddEmptyFields(*packet, 2);
        NMEAAddField(*packet, "M");
        NMEAAddField(*packet);
        NMEAAddField(*packet, "M");
        AddEmptyFields(*packet, 2);
    } else {
        const uint32_t quality = NMEAFixQuality(context, invalid);
        NMEAAddTime(*packet, context.m_UTCSeconds, !(flags & eNMEANoHundredths));
        AddPosition(*packet, *fix, options.m_GGADecimals);
        NMEAAddField(*packet, "%u", quality);
        NMEAAddField(*packet, "%02u", CountedSatellites(fix->usedSystems, fix->usedCount, options.Version()));
        NMEAAddNumber(*packet, "%.1f", fix->dilutions[1], 1e4);
        NMEAAddNumber(*packet, "%.2f", fix->seaLevelHeight, 1e7);
        NMEAAddField(*packet, "M");
        // The geoid separation is derived as ellipsoid height minus sea-level height.
        NMEAAddNumber(*packet, "%.2f", fix->ellipsoidHeight - fix->seaLevelHeight, 1e7);
        NMEAAddField(*packet, "M");
        // Quality 1 leaves the correction age and station empty. Other qualities print them, but
        // the station only when it fits in four digits.
        if (quality == 1) {
            AddEmptyFields(*packet, 2);
        } else {
            NMEAAddNumber(*packet, "%.1f", fix->correctionAge, 1e6);
            if (fix->correctionStation >= 0 && fix->correctionStation <= 9999)
                NMEAAddField(*packet, "%04d", static_cast<int>(fix->correctionStation));
            else
                NMEAAddField(*packet);
        }
    }
    NMEAEndSentence(*packet);
    return packet;
}

CNMEAPacketOut* CNMEAOutputHandler::MakeGLL(const NMEAEpochContext& context, const NMEAPortOptions& options)
{
    CNMEAPacketOut* packet = GetFreePacket();
    if (!packet)
        return nullptr;
    const uint8_t flags = options.m_GLLFlags;
    const bool invalid = NMEAIsInvalid(context, flags, false);
    const PositionFix* fix = NMEAFixOf(context);
    NMEABeginSentence(*packet, VersionTalker(context, options), "GLL");
    // The empty form still writes status V and mode N, so a reader sees the sentence as not valid.
    if (!context.m_FixValid || !fix || (invalid && !(flags & eNMEAInvalidKeepsPosition))) {
        AddEmptyFields(*packet, 5);
        NMEAAddField(*packet, "V");
        NMEAAddField(*packet, "N");
    } else {
        AddPosition(*packet, *fix, options.m_GLLDecimals);
        NMEAAddTime(*packet, context.m_UTCSeconds, !(flags & eNMEANoHundredths));
        NMEAAddField(*packet, invalid ? "V" : "A");
        // The mode letter comes from the same quality as in GGA, including the downgrade when the
        // fix is marked invalid.
        NMEAAddField(*packet, "%c", NMEAModeLetter(NMEAFixQuality(context, invalid)));
    }
    NMEAEndSentence(*packet);
    return packet;
}

CNMEAPacketOut* CNMEAOutputHandler::MakeVTG(const NMEAEpochContext& context, const NMEAPortOptions& options)
{
    CNMEAPacketOut* packet = GetFreePacket();
    if (!packet)
        return nullptr;
    const PositionFix* fix = NMEAFixOf(context);
    NMEABeginSentence(*packet, VersionTalker(context, options), "VTG");
    // VTG has no validity rule of its own: only a missing or invalid fix empties it, and the unit
    // letters stay in place.
    if (!context.m_FixValid || !fix) {
        NMEAAddField(*packet);
        NMEAAddField(*packet, "T");
        AddEmptyFields(*packet, 3);
        NMEAAddField(*packet, "N");
        NMEAAddField(*packet);
        NMEAAddField(*packet, "K");
        NMEAAddField(*packet, "N");
    } else {
        const double course = CourseDegrees(*fix);
        NMEAAddNumber(*packet, "%03.1f", course, 1e4);
        NMEAAddField(*packet, "T");
        // The magnetic-course field repeats the true course folded into 0 to 360, so -10 would
        // print as 350.0; no variation is applied.
        NMEAAddNumber(*packet, "%3.1f", std::isfinite(course) ? std::fmod(std::fmod(course, 360.0) + 360.0, 360.0) : course,
            1e4);
        NMEAAddField(*packet, "M");
        NMEAAddSpeed(*packet, SpeedOf(*fix, options.m_VTGFlags), kKnotsPerMetrePerSecond, options.m_VTGSpeedDecimals);
        NMEAAddField(*packet, "N");
        NMEAAddSpeed(*packet, SpeedOf(*fix, options.m_VTGFlags), kKmhPerMetrePerSecond, options.m_VTGSpeedDecimals);
        NMEAAddField(*packet, "K");
        // The mode ignores the port's validity rules, since false is passed as invalid.
        NMEAAddField(*packet, "%c", NMEAModeLetter(NMEAFixQuality(context, false)));
    }
    NMEAEndSentence(*packet);
    return packet;
}

CNMEAPacketOut* CNMEAOutputHandler::MakeRMC(const NMEAEpochContext& context, const NMEAPortOptions& options)
{
    CNMEAPacketOut* packet = GetFreePacket();
    if (!packet)
        return nullptr;
    const uint8_t flags = options.m_RMCFlags;
    // RMC passes true where GGA and GLL pass false, so its validity test can differ from theirs.
    const bool invalid = NMEAIsInvalid(context, flags, true);
    const PositionFix* fix = NMEAFixOf(context);
    NMEABeginSentence(*packet, VersionTalker(context, options), "RMC");
    // The time is written before the fix check, so an RMC without a fix still carries a time
    // field, built from the zero m_UTCSeconds.
    NMEAAddTime(*packet, context.m_UTCSeconds, !(flags & eNMEANoHundredths));
    NMEAAddField(*packet, context.m_FixValid && !invalid ? "A" : "V");
    if (!context.m_FixValid || !fix || (invalid && !(flags & eNMEARMCInvalidKeepsData))) {
        // Nine empty fields stand for position, speed, course, date and variation. The mode letter
        // N is added only when the port's rules marked the fix invalid.
        AddEmptyFields(*packet, 9);
        if (invalid)
            NMEAAddField(*packet, "N");
    } else {
        AddPosition(*packet, *fix, options.m_RMCDecimals);
        NMEAAddSpeed(*packet, SpeedOf(*fix, flags), kKnotsPerMetrePerSecond, options.m_RMCSpeedDecimals);
        NMEAAddNumber(*packet, "%03.1f", CourseDegrees(*fix), 1e4);
        int day = 0, month = 0, year = 0;
        // The date comes from the time base's UTC week time, not from the fix's time of week.
        GetDate(context.m_UTCWeekTime, day, month, year);
        NMEAAddField(*packet, "%02d%02d%02d", day, month, year % 100);
        // Magnetic variation is always written as 0.0 E.
        NMEAAddField(*packet, "%3.1f", 0.0);
        NMEAAddField(*packet, "E");
        NMEAAddField(*packet, "%c", NMEAModeLetter(NMEAFixQuality(context, invalid)));
    }
    NMEAEndSentence(*packet);
    return packet;
}

CNMEAPacketOut* CNMEAOutputHandler::MakeZDA(const NMEAEpochContext& context, const NMEAPortOptions& options)
{
    CNMEAPacketOut* packet = GetFreePacket();
    if (!packet)
        return nullptr;
    int day = 0, month = 0, year = 0;
    GetDate(context.m_UTCWeekTime, day, month, year);
    NMEABeginSentence(*packet, "GP", "ZDA");
    // ZDA reads only the time base and never the fix, so it is written with or without a fix,
    // always with hundredths.
    NMEAAddTime(*packet, context.m_UTCWeekTime.m_MsOfWeek * 0.001, true);
    NMEAAddField(*packet, "%02d", day);
    NMEAAddField(*packet, "%02d", month);
    NMEAAddField(*packet, "%04d", year);
    NMEAAddField(*packet, "%02d", int{options.m_ZoneHours});
    // The minutes are written without a sign; only the hours field can carry a minus.
    NMEAAddField(*packet, "%02d", std::abs(int{options.m_ZoneMinutes}));
    NMEAEndSentence(*packet);
    return packet;
}

CNMEAPacketOut* CNMEAOutputHandler::MakeGST(const NMEAEpochContext& context, const NMEAPortOptions& options)
{
    CNMEAPacketOut* packet = GetFreePacket();
    if (!packet)
        return nullptr;
    const PositionFix* fix = NMEAFixOf(context);
    NMEABeginSentence(*packet, VersionTalker(context, options), "GST");
    if (!context.m_FixValid || !fix) {
        AddEmptyFields(*packet, 8);
    } else {
        NMEAAddTime(*packet, context.m_UTCSeconds, true);
        const FixAccuracy& accuracy = fix->accuracy;
        // The error fields are printed only when the fix says they were computed; otherwise all
        // seven stay empty after the time.
        if (accuracy.computed) {
            NMEAAddNumber(*packet, "%.5f", accuracy.residualRss, 1e6);
            NMEAAddNumber(*packet, "%.3f", accuracy.semiMajor, 1e7);
            NMEAAddNumber(*packet, "%.3f", accuracy.semiMinor, 1e7);
            NMEAAddNumber(*packet, "%.3f", accuracy.orientation * kDegreesPerRadian, 1e4);
            NMEAAddNumber(*packet, "%.3f", accuracy.sigmaNorth, 1e7);
            NMEAAddNumber(*packet, "%.3f", accuracy.sigmaEast, 1e7);
            NMEAAddNumber(*packet, "%.3f", accuracy.sigmaUp, 1e7);
        } else {
            AddEmptyFields(*packet, 7);
        }
    }
    NMEAEndSentence(*packet);
    return packet;
}

// Converts a GPS week and time of week to a calendar date by counting days from the start of 1980
// in four-year cycles.
void CNMEAOutputHandler::GetDate(const NMEATimeRecord& time, int& day, int& month, int& year)
{
    static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Adding 5 turns days since the GPS week origin into days since 1 January 1980, so week 2000
    // at 0 ms gives 14005.
    const uint16_t days = static_cast<uint16_t>(time.m_Week * 7u + time.m_MsOfWeek / 86400000u + 5u);
    // Each 1461-day cycle starts with a leap year: 14005 gives 9 cycles, year 2016 and 856 days
    // left over.
    const int q = days / 1461;
    int r = days - 1461 * q;
    year = 1980 + 4 * q;
    bool leap = true;
    // After the 366-day leap year the remaining years have 365 days. So 856 becomes year 2018 with
    // 125 days left, which the month loop turns into 6 May.
    if (r >= 366) {
        const int k = (r - 366) / 365;
        year += k + 1;
        r = (r - 366) - 365 * k;
        leap = false;
    }
    month = 1;
    for (int m = 0; m < 12; ++m) {
        const int length = kMonthDays[m] + (m == 1 && leap ? 1 : 0);
        if (r < length)
            break;
        r -= length;
        ++month;
    }
    day = r + 1;
}

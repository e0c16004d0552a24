/*
 * Runs a thread that groups queued position fixes into epochs and publishes one selection per
 * epoch. PutFix scrubs and screens each fix before queueing it. Run removes fixes, opens an epoch
 * on each OLIX fix and keeps the newest candidate per source. It closes the epoch once every
 * expected, not-yet-silent source has delivered, or once 1.5 intervals have passed since the
 * selection time. The correction settings are shared with callers under m_settingsLock.
 * RequestStop queues a wake-up fix so that a blocked Remove returns.
 */
#include "Host/OLIXSvc/receiver/PositionFixManager.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/core/GPSWeekTime.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/receiver/MeasurementInterval.h"
#include "Platform/Format.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kPrimarySource = eFixSourceOlix; // its fix opens an epoch
constexpr double kEpochTimeout = 1.5;               // epoch intervals past the selection time
constexpr double kSilentModuleInterval = 1.0;       // s; the epoch interval while no epoch is open
constexpr uint32_t kQueueWaitMs = 200;
constexpr double kWakeUpTime = -1.0;                // the time of week of the wake-up fix
constexpr double kEarthRadius = 6378137.0;

// A time of week the manager can work with: within the week, or the wake-up marker.
bool UsableTime(double timeOfWeek)
{
    return timeOfWeek == kWakeUpTime || (timeOfWeek >= 0.0 && timeOfWeek < kSecondsPerWeek);
}

} // namespace

CPositionFixManager::CPositionFixManager(CCommInterface& consumer, uint32_t perturbationSeed)
    : m_consumer(consumer)
    , m_epochInterval(ConfiguredMeasurementIntervalMs() / 1000.0)
    , m_perturbation(perturbationSeed)
{
    (void)plat::FormatText(m_Name, sizeof m_Name, "%s", "PositionFixManager");
    m_Priority = 5;
    m_StackSize = 0x10000;
    m_bWaitForGo = 1;
    // At first only OLIX fixes are awaited; ExpectSource adds OVARA.
    m_expected[eFixSourceOlix] = 1;
    (void)Start();
}

CPositionFixManager::~CPositionFixManager() { (void)Stop(true); }

const char* CPositionFixManager::SourceName(uint32_t source)
{
    switch (source) {
    case eFixSourceOvara:
        return "OVARA";
    case eFixSourceOlix:
        return "OLIX ";
    default:
        return "UNKNOWN";
    }
}

bool CPositionFixManager::PutFix(const PositionFix& fix)
{
    CReporter::LogInfo("PosMgrFix PutFix %.1f %d %d", fix.timeOfWeek, static_cast<int>(fix.valid), static_cast<int>(fix.source));
    // Candidates are kept by source, and epochs by time; a fix that fits neither, or carries a
    // number that is not finite, must not reach a table or a published fix.
    PositionFix queued = fix;
    (void)queued.ReplaceNonFiniteValues();
    // Time is tested on the caller's fix, not the scrubbed copy, because scrubbing turns a NaN
    // time into 0.0, which UsableTime accepts. Source is tested on the copy, which indexes the
    // candidate tables.
    if (queued.source >= kSourceCount || !std::isfinite(fix.timeOfWeek) || !UsableTime(fix.timeOfWeek)) {
        CReporter::LogInfo("PosMgrFix PutFix refused a fix of source %u at %.1f", fix.source, fix.timeOfWeek);
        return false;
    }
    return m_fixes.Add(queued);
}

bool CPositionFixManager::ExpectSource(uint32_t source)
{
    // Only the two real sources can be awaited or ignored; eFixSourceNone and any other value are
    // refused.
    if (source != eFixSourceOvara && source != eFixSourceOlix)
        return false;
    m_expected[source] = 1;
    return true;
}

bool CPositionFixManager::IgnoreSource(uint32_t source)
{
    if (source != eFixSourceOvara && source != eFixSourceOlix)
        return false;
    m_expected[source] = 0;
    return true;
}

bool CPositionFixManager::SetCorrectionInfo(const CorrectionInfo& info)
{
    std::lock_guard<std::mutex> guard(m_settingsLock);
    if (info.mask & CorrectionInfo::kMode)
        m_mode = info.mode;
    if (info.mask & CorrectionInfo::kWordB)
        m_wordB = info.wordB;
    if (info.mask & CorrectionInfo::kCorrectionFlag)
        m_correctionFlag = info.correctionFlag;
    // True when the mask selected at least one of the three settings; any other mask bits are
    // ignored.
    return (info.mask & (CorrectionInfo::kMode | CorrectionInfo::kWordB | CorrectionInfo::kCorrectionFlag)) != 0;
}

CorrectionInfo CPositionFixManager::GetCorrectionInfo()
{
    std::lock_guard<std::mutex> guard(m_settingsLock);
    return {m_mode, m_wordB, m_correctionFlag, 0};
}

uint32_t CPositionFixManager::RequestStop()
{
    // Without a running thread there is nothing to wake, so 0 is returned.
    if (!m_hThread)
        return 0;
    m_bStop = 1;
    // The wake-up fix has source none and time -1, which PutFix accepts through UsableTime; Run
    // sees m_bStop right after removing it and leaves its loop.
    PositionFix wakeUp;
    wakeUp.timeOfWeek = kWakeUpTime;
    (void)PutFix(wakeUp);
    return 1;
}

bool CPositionFixManager::Stop(bool requestStop) { return CThreadedClass::Stop(requestStop); }

double CPositionFixManager::FixDistance(double latitudeA, double longitudeA, double latitudeB, double longitudeB)
{
    // Small-distance approximation in radians: for example, a latitude difference of 1e-6 rad
    // gives about 6.38 m north, and the east term is scaled by the cosine of the first latitude.
    const double north = (latitudeA - latitudeB) * kEarthRadius;
    const double east = (longitudeA - longitudeB) * std::cos(latitudeA) * kEarthRadius;
    return std::sqrt(east * east + north * north);
}

void CPositionFixManager::Run()
{
    double selectionTime = kTimeOfWeekUnset;
    while (!m_bStop) {
        PositionFix fix;
        // The wait is bounded by the time left before the epoch time-out, so a time-out is noticed
        // even when no fix arrives.
        if (m_fixes.Remove(fix, QueueWaitMs(selectionTime))) {
            if (m_bStop)
                break;
            CReporter::LogInfo("PosMgrFix GetFix %.1f %d %d", fix.timeOfWeek, static_cast<int>(fix.valid), static_cast<int>(fix.source));
            // A primary fix of a later epoch closes the open epoch first; EpochComplete's result
            // is unused here, and it only discards candidates that are off the open epoch's time
            // before selection.
            if (OpensLaterEpoch(fix)) {
                (void)EpochComplete();
                CloseEpoch(selectionTime, false);
            }
            TakeFix(fix, selectionTime);
        }
        // A complete epoch closes with the selection time moved to now; otherwise the time-out is
        // tested, which also covers the case where no epoch is open.
        if (m_epochOpen && EpochComplete()) {
            CloseEpoch(selectionTime, false);
        } else if (TimeOfWeekDifference(CTimeBase::GetInstance()->GetTimeOfWeek(), selectionTime) >=
                   kEpochTimeout * Interval()) {
            CReporter::LogInfo("PosFixMgr timeout waiting for fix!");
            CloseEpoch(selectionTime, true);
        }
    }
}

uint32_t CPositionFixManager::QueueWaitMs(double selectionTime) const
{
    const double since = TimeOfWeekDifference(CTimeBase::GetInstance()->GetTimeOfWeek(), selectionTime);
    if (since == kTimeOfWeekUnset)
        return kQueueWaitMs;
    // For example, with a 1 s interval and 1.2 s elapsed, ceil(0.3 * 1000) = 300 is clamped to 200
    // ms; at 1.6 s elapsed the result is negative and clamps to 0.
    const double leftMs = std::ceil((kEpochTimeout * Interval() - since) * 1000.0);
    return static_cast<uint32_t>(std::clamp(leftMs, 0.0, static_cast<double>(kQueueWaitMs)));
}

double CPositionFixManager::Interval() const
{
    // While no epoch is open, 1 s is used instead of the configured measurement interval.
    return m_epochOpen ? m_epochInterval : kSilentModuleInterval;
}

bool CPositionFixManager::OpensLaterEpoch(const PositionFix& fix) const
{
    // A fix is later only when it is more than half a millisecond away from the epoch time and the
    // difference is positive; earlier fixes join the open epoch's candidate table.
    return m_epochOpen && fix.source == kPrimarySource && !IsSameEpoch(fix.timeOfWeek, m_epochTime) &&
           TimeOfWeekDifference(fix.timeOfWeek, m_epochTime) > 0.0;
}

void CPositionFixManager::TakeFix(PositionFix& fix, double& selectionTime)
{
    if (!m_epochOpen) {
        if (fix.source == kPrimarySource) {
            m_epochOpen = 1;
            m_epochTime = fix.timeOfWeek;
            // Epochs the module missed leave the selection time behind, and a time-out advances it by
            // one interval only: this epoch, and each one after it, would time out the moment it
            // opens, before its other fixes could come. It gets its whole wait instead.
            const double now = CTimeBase::GetInstance()->GetTimeOfWeek();
            if (TimeOfWeekDifference(now, selectionTime) >= kEpochTimeout * m_epochInterval)
                selectionTime = now;
        } else if (fix.timeOfWeek != kWakeUpTime) {
            CReporter::LogInfo("PosMgrFix received %s out of order (%.1f)!", SourceName(fix.source), fix.timeOfWeek);
        }
    }
    // Any fix from a source clears its missed-epoch count, so a silent source is awaited again
    // from the next epoch on.
    if (fix.source != eFixSourceNone)
        m_missedEpochs[fix.source] = 0;
    PositionFix& candidate = m_candidates[fix.source];
    bool store = true;
    if (candidate.source != eFixSourceNone) {
        CReporter::LogInfo("PosMgrFix received multiple %s fixes for epoch %.1f", SourceName(fix.source), fix.timeOfWeek);
        // Of two fixes from one source, the one with the equal or later time of week is kept; an
        // older one is dropped.
        store = TimeOfWeekDifference(fix.timeOfWeek, candidate.timeOfWeek) >= 0.0;
    }
    if (store) {
        candidate = fix;
        // Derived values of large finite inputs may overflow; they never reach a published fix.
        (void)candidate.ComputeVelocityAndEllipse();
        (void)candidate.ReplaceNonFiniteValues();
    }
    // The first fix sets the selection time one interval before it, wrapping at week start: a fix
    // at 0.5 s with a 1 s interval gives 604799.5.
    if (selectionTime == kTimeOfWeekUnset) {
        selectionTime = fix.timeOfWeek - m_epochInterval;
        if (selectionTime < 0.0)
            selectionTime += kSecondsPerWeek;
    }
}

bool CPositionFixManager::EpochComplete()
{
    bool complete = true;
    for (PositionFix& candidate : m_candidates) {
        // Candidates off the open epoch's time are reset; those of the epoch, and empty slots, are
        // left alone.
        if (candidate.source == eFixSourceNone || IsSameEpoch(candidate.timeOfWeek, m_epochTime))
            continue;
        if (candidate.valid)
            CReporter::LogInfo("PosFixMgr received valid %s fix at incorrect epoch (%.1f!=%.1f)",
                SourceName(candidate.source), candidate.timeOfWeek, m_epochTime);
        candidate.Reset();
    }
    for (uint32_t source = 0; source < kSourceCount; ++source) {
        // A source holds the epoch open only if it is expected, has missed fewer than
        // kSilentEpochs epochs, and has no candidate yet; with only OLIX expected, its fix alone
        // completes the epoch.
        if (m_expected[source] && m_missedEpochs[source] < kSilentEpochs && m_candidates[source].source == eFixSourceNone)
            complete = false;
    }
    return complete;
}

void CPositionFixManager::CloseEpoch(double& selectionTime, bool timedOut)
{
    const double now = CTimeBase::GetInstance()->GetTimeOfWeek();
    // A time-out advances the selection time by one interval, wrapping at the week end; a normal
    // close sets it to now.
    if (timedOut) {
        selectionTime += Interval();
        if (selectionTime >= kSecondsPerWeek)
            selectionTime -= kSecondsPerWeek;
        // A selection time left behind by a stall or a step of the clock would time out on every
        // pass and publish a burst of empty epochs: it catches up instead.
        if (TimeOfWeekDifference(now, selectionTime) >= kEpochTimeout * Interval())
            selectionTime = now;
    } else {
        selectionTime = now;
    }
    // Missed epochs are counted only for an epoch that was open; a time-out with nothing open
    // counts against no source.
    if (m_epochOpen)
        CountMissedEpochs();
    // Selection reads the candidates before they are reset for the next epoch.
    SelectFix();
    m_epochOpen = 0;
    for (PositionFix& candidate : m_candidates)
        candidate.Reset();
}

void CPositionFixManager::CountMissedEpochs()
{
    for (uint32_t source = 0; source < kSourceCount; ++source) {
        // Skips sources that are not expected, that delivered, or that are already silent, so the
        // count stops at kSilentEpochs and the log line appears once until a fix of that source
        // resets the count.
        if (!m_expected[source] || m_candidates[source].source != eFixSourceNone || m_missedEpochs[source] >= kSilentEpochs)
            continue;
        if (++m_missedEpochs[source] == kSilentEpochs)
            CReporter::LogInfo("PosFixMgr no %s fix for %u epochs: not waiting for it", SourceName(source), kSilentEpochs);
    }
}

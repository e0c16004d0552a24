// The choice of the published fix at the end of an epoch.
#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/receiver/PositionFixManager.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kHorizontalFigure = 1.04; // horizontal error figure per root-sum of the sigmas
constexpr double kNotAvailable = std::numeric_limits<float>::max();
constexpr double kFarApart = 3.0; // m: farther apart, the module's own fix is trusted

// E.g. sigmas of 3 and 4 m give 5 x 1.04 = 5.2 m.
double HorizontalError(const FixAccuracy& accuracy)
{
    return std::sqrt(accuracy.sigmaEast * accuracy.sigmaEast + accuracy.sigmaNorth * accuracy.sigmaNorth) *
           kHorizontalFigure;
}

// A figure for the log: 0 when it is not available.
double Shown(double figure) { return figure == kNotAvailable ? 0.0 : figure; }

// Keeps the position and accuracy as they were before anything applied afterwards, such as the
// perturbation in PrepareOvara, changes them.
void CopyReceived(PositionFix& fix)
{
    fix.receivedLatitude = fix.latitude;
    fix.receivedLongitude = fix.longitude;
    fix.receivedEllipsoidHeight = fix.ellipsoidHeight;
    fix.receivedSeaLevelHeight = fix.seaLevelHeight;
    fix.receivedAccuracy = fix.accuracy;
}

} // namespace

// Which sources may be published this epoch, and the figures Publish weighs; a figure left at
// kNotAvailable was not computed.
struct CPositionFixManager::Choice {
    bool ovara = false;
    bool olix = false;
    bool precise = false;
    double olixError = kNotAvailable;
    double olixVertical = kNotAvailable;
    double ovaraError = kNotAvailable;
    double ovaraVertical = kNotAvailable;
    double distance = 0.0;
};

// Flags are ORed over every valid candidate, so one qualifying fix is enough; the log shows a
// fixed OVARA type as float.
CPositionFixManager::Choice CPositionFixManager::Classify(uint32_t mode)
{
    Choice choice;
    for (const PositionFix& fix : m_candidates) {
        if (fix.source == eFixSourceNone || fix.valid == 0)
            continue;
        CReporter::LogInfo("PosMgrFix New %s Position: %3.8f, %3.8f, %3.4f (%.1f,%.1f) %d %s", SourceName(fix.source),
            fix.latitude * kDegreesPerRadian, fix.longitude * kDegreesPerRadian, fix.ellipsoidHeight, fix.epochTime,
            fix.correctionAge, static_cast<int>(fix.fixType == eFixOvaraFixed ? eFixOvaraFloat : fix.fixType),
            fix.baroAided ? "BaroAided" : "");
        const bool autonomous = fix.IsAutonomousOlixFix();
        const bool differential = fix.IsDifferentialOlixFix();
        const bool usable = fix.IsUsableOvaraFix();
        const bool precise = fix.IsPreciseOvaraFix();
        switch (mode) {
        case 0:
            choice.olix |= autonomous;
            break;
        case 1:
            choice.olix |= differential;
            break;
        // Each candidate is judged alone, so in mode 2 a usable OVARA fix and an OLIX fix can both
        // be flagged, leaving the choice to Publish.
        case 2:
            if (usable || precise) {
                choice.ovara = true;
                choice.precise |= precise;
            } else {
                choice.olix |= autonomous || differential;
            }
            break;
        case 3:
            choice.olix |= autonomous || differential;
            break;
        case 4:
            choice.ovara |= usable;
            break;
        case 5:
            if (usable)
                choice.ovara = true;
            else
                choice.olix |= autonomous;
            break;
        case 6:
            choice.ovara |= precise;
            choice.precise |= precise;
            break;
        case 7:
            if (precise)
                choice.ovara = choice.precise = true;
            else
                choice.olix |= autonomous;
            break;
        default: // no other mode selects anything
            break;
        }
    }
    return choice;
}

void CPositionFixManager::PrepareOvara(bool correctionFlag)
{
    PositionFix& ovara = m_candidates[eFixSourceOvara];
    // With the flag, the received copy includes the perturbation and a fixed type is published as
    // float; without it, the received fields keep the values from before Apply.
    if (correctionFlag) {
        (void)m_perturbation.Apply(ovara);
        CopyReceived(ovara);
        if (ovara.fixType == eFixOvaraFixed)
            ovara.fixType = eFixOvaraFloat;
    } else {
        CopyReceived(ovara);
        (void)m_perturbation.Apply(ovara);
    }
}

CPositionFixPacket* CPositionFixManager::TakeFreePacket()
{
    // The first packet that TryTake grants is reset before use; nullptr when every packet is in
    // use.
    for (CPositionFixPacket& packet : m_packets) {
        if (packet.TryTake()) {
            packet.Fix().Reset();
            return &packet;
        }
    }
    return nullptr;
}

void CPositionFixManager::SelectFix()
{
    uint32_t mode;
    bool correctionFlag;
    {
        // Both settings are read under one lock, so the epoch uses a matching pair without holding
        // the lock afterwards.
        std::lock_guard<std::mutex> guard(m_settingsLock);
        mode = m_mode;
        correctionFlag = m_correctionFlag != 0;
    }
    Choice choice = Classify(mode);
    PositionFix& ovara = m_candidates[eFixSourceOvara];
    PositionFix& olix = m_candidates[eFixSourceOlix];
    if (choice.ovara)
        PrepareOvara(correctionFlag);
    if (choice.olix) {
        CopyReceived(olix);
        choice.olixError = HorizontalError(olix.accuracy);
        choice.olixVertical = olix.accuracy.sigmaUp;
    }
    if (choice.ovara) {
        // OVARA's figures come from receivedAccuracy, which PrepareOvara has just filled.
        choice.ovaraError = HorizontalError(ovara.receivedAccuracy);
        choice.ovaraVertical = ovara.receivedAccuracy.sigmaUp;
    }
    CPositionFixPacket* packet = TakeFreePacket();
    // Without a free packet nothing is published and m_lastChoice stays as it was.
    if (!packet) {
        CReporter::LogError("CPositionFixManager::SelectFix() - Error retrieving free packet!");
        return;
    }
    // Distance stays 0 unless both sources are available, so the 3 m test in Publish only applies
    // then.
    if (choice.ovara && choice.olix)
        choice.distance = FixDistance(ovara.receivedLatitude, ovara.receivedLongitude, olix.latitude, olix.longitude);
    CReporter::LogInfo("PosMgrFix -> Fixes available Mode=%d OLIX=%s(%.1f,%.2f,%.2f) OVARA=%s(%.1f,%.2f,%.2f). Dist=%.2f",
        static_cast<int>(mode), choice.olix ? "true" : "false", olix.timeOfWeek, Shown(choice.olixError),
        Shown(choice.olixVertical), choice.ovara ? "true" : "false", ovara.timeOfWeek, Shown(choice.ovaraError),
        Shown(choice.ovaraVertical), choice.distance);
    Publish(*packet, choice);
    // A refused packet goes back to the pool.
    if (!m_consumer.AddPacket(packet))
        packet->Release();
}

void CPositionFixManager::Publish(CPositionFixPacket& packet, const Choice& choice)
{
    PositionFix& fix = packet.Fix();
    // With nothing available, an invalid OLIX-sourced fix carrying the epoch time is still
    // published and the last choice is forgotten.
    if (!choice.ovara && !choice.olix) {
        fix.source = eFixSourceOlix;
        fix.valid = 0;
        fix.timeOfWeek = m_epochTime;
        CReporter::LogInfo("PosMgrFix -> No position  %.1f", fix.timeOfWeek);
        m_lastChoice = eFixSourceNone;
        return;
    }
    bool useOlix = choice.olix;
    // Precise OVARA wins outright; otherwise OLIX is used when the fixes are over 3 m apart, its
    // horizontal error is under 1.1 times OVARA's, its vertical sigma is under 1.5 m and under 1.1
    // times OVARA's, or the last-choice test passes.
    if (choice.ovara && choice.olix && !choice.precise) {
        const double eOlix = choice.olixError, eOvara = choice.ovaraError;
        const double vOlix = choice.olixVertical, vOvara = choice.ovaraVertical;
        bool byLastChoice;
        // After OVARA, the last-choice test picks OLIX only when OVARA's error is at least 1.05
        // times OLIX's; after OLIX, when OLIX's is under 1.05 times OVARA's; with no last choice,
        // when OVARA's is larger. E.g. last OVARA, errors 3.0 and 2.0 m, OLIX vertical 2.0 m, 1 m
        // apart: every test fails and OVARA is kept.
        if (m_lastChoice == eFixSourceOvara)
            byLastChoice = !(eOvara < 1.05 * eOlix);
        else if (m_lastChoice == eFixSourceOlix)
            byLastChoice = eOlix < 1.05 * eOvara;
        else
            byLastChoice = !(eOvara <= eOlix);
        useOlix = choice.distance > kFarApart || eOlix < 1.1 * eOvara || (vOlix < 1.5 && vOlix < 1.1 * vOvara) ||
                  byLastChoice;
    } else if (choice.ovara) {
        useOlix = false;
    }
    const uint32_t source = useOlix ? eFixSourceOlix : eFixSourceOvara;
    // The whole candidate is copied, and its source is remembered for the next epoch's last-choice
    // test.
    fix = m_candidates[source];
    CReporter::LogInfo(useOlix ? "PosMgrFix -> Using OLIX Fix %.1f" : "PosMgrFix -> Using OVARA Fix %.1f", fix.timeOfWeek);
    m_lastChoice = source;
}

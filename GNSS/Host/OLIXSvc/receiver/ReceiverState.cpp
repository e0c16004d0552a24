/*
 * Each module packet goes through StorePacket. Prepare does the kind's conversions and time-base
 * updates and may withhold the packet. SlotOf picks the slot from the rule table, the almanac and
 * ephemeris tables or the mask array, and the slot's Replace swaps the held reference. Kinds
 * marked saved are also written to the receiver-state folder.
 */
#include "Host/OLIXSvc/receiver/ReceiverState.h"

#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/receiver/PacketRecord.h"

namespace {

constexpr uint32_t kAnySubId = 0xFFFFFFFFu;

struct SlotRule {
    uint32_t id;
    uint32_t subId; // kAnySubId: every sub-ID
    StoredKind kind;
    bool saved;     // written to the receiver-state folder when stored
};

// The first rule matching both id and sub-ID wins; a listed id with an unmatched sub-ID, such as
// 10 with sub-ID 2, gets no slot and is logged.
constexpr SlotRule kSlotRules[] = {
    {2, kAnySubId, eStoredNoFix, false},
    {3, kAnySubId, eStoredFullFix, false}, // saved at stop by the manager
    {4, eMeasurementFull, eStoredMeasurement, false},
    {36, kAnySubId, eStoredRtkNoFix, false},
    {37, kAnySubId, eStoredRtkFix, false},
    {7, kAnySubId, eStoredUtc, true},
    {8, kAnySubId, eStoredIono, true},
    {9, kAnySubId, eStoredGpsMessage, false},
    {10, 0, eStoredGpsAlmanacHealth, true},
    {10, 4, eStoredQzssAlmanacHealth, true},
    {11, kAnySubId, eStoredRawNav, false},
    {12, kAnySubId, eStoredWaasMessage, false},
    {13, kAnySubId, eStoredWaasIono, false},
    {14, kAnySubId, eStoredSvSelection, false},
    {15, kAnySubId, eStoredHealth, false},
    {16, kAnySubId, eStoredTrackStatus, false},
    {18, kAnySubId, eStoredPlatform, false},
    {19, 1, eStoredConfig, true},
    {20, kAnySubId, eStoredLastCorrection, false},
    {21, kAnySubId, eStoredExtCorrection, false},
    {22, kAnySubId, eStoredDgpsConfig, true},
    {23, kAnySubId, eStoredFeatureConfig, true},
    {24, kAnySubId, eStoredBarometer, false},
    {30, kAnySubId, eStoredGalSysData, true},
    {38, kAnySubId, eStoredAntennaConfig, true},
};

// These ids bypass the rule table: per-satellite tables and per-system masks choose their slots.
constexpr uint32_t kAlmanacId = 5;
constexpr uint32_t kEphemerisId = 6;
constexpr uint32_t kSvMaskId = 26;
constexpr uint32_t kMiniConfigSubId = 2;

void LogNoSlot(const COLIXPacketBase& packet)
{
    CReporter::LogError("NULL StoredPacket Found! PacketID: %d/%d %d", static_cast<int>(packet.GetId()),
        static_cast<int>(packet.GetSubId()), static_cast<int>(packet.GetPayloadLength()));
}

} // namespace

CReceiverState::CReceiverState(CFileManager& files, CHostManager& host)
    : m_files(files)
    , m_olixFix(std::make_unique<CPositionFixPacket>())
    , m_ovaraFix(std::make_unique<CPositionFixPacket>())
    , m_version(host)
{
    m_olixFix->Fix().source = eFixSourceOlix;
    m_ovaraFix->Fix().source = eFixSourceOvara;
    // Starts from the same empty state a later ReleaseAll leaves.
    ReleaseAll();
}

CReceiverState::~CReceiverState()
{
    // Gives back the slots' references before the members are destroyed.
    ReleaseAll();
}

COLIXPacketBase* CReceiverState::StoredSvMask(uint32_t system) const
{
    return system < kSvMaskSystems ? m_svMasks[system].Get() : nullptr;
}

void CReceiverState::ReleaseAll()
{
    for (CStoredPacket& slot : m_slots)
        slot.Clear();
    for (CStoredPacket& slot : m_svMasks)
        slot.Clear();
    m_currentFix.Clear();
    m_almanacs.ReleaseAll();
    m_ephemerides.ReleaseAll();
    m_assembly.Reset();
    m_geoidSeparation = 0.0;
    // Only the version request flags reset; masks, options and the altimeter values carry over.
    m_settings.versionRequestFlags[0] = 0;
    m_settings.versionRequestFlags[1] = 0;
}

void CReceiverState::StorePacket(COLIXPacketBase& packet)
{
    // Prepare runs first, so conversions and time updates happen even for packets that then find
    // no slot.
    if (!Prepare(packet))
        return;
    bool saved = false;
    CStoredPacket* slot = SlotOf(packet, saved);
    if (!slot)
        return;
    slot->Replace(&packet);
    if (saved)
        SaveOLIXPacket(packet);
}

CStoredPacket* CReceiverState::SlotOf(const COLIXPacketBase& packet, bool& saved)
{
    const uint32_t id = packet.GetId();
    const uint32_t subId = packet.GetSubId();
    CStoredPacket* slot = nullptr;
    if (id == kAlmanacId || id == kEphemerisId) {
        CSatellitePacketTable& table = id == kAlmanacId ? m_almanacs : m_ephemerides;
        const auto* almanac = RecordOf<AlmanacRecord>(packet);
        const auto* ephemeris = RecordOf<NavRecord>(packet);
        // The satellite number comes from whichever record type parses; it is 0 when neither does.
        const uint8_t satellite = almanac ? almanac->satelliteNumber : ephemeris ? ephemeris->satelliteNumber : 0;
        table.SetLastSatellite(satellite);
        // When Find gives null, the packet is logged below and not stored.
        slot = table.Find(subId, satellite);
        saved = id == kAlmanacId;
    } else if (id == kSvMaskId) {
        const auto* mask = RecordOf<SVMaskRecord>(packet);
        if (mask && mask->system < kSvMaskSystems)
            slot = &m_svMasks[mask->system];
        // Set even for an out-of-range system; the null slot makes StorePacket return before any
        // save.
        saved = true;
    } else {
        bool kept = false; // whether the store keeps this id under some sub-ID
        for (const SlotRule& rule : kSlotRules) {
            if (rule.id != id)
                continue;
            kept = true;
            if (rule.subId == kAnySubId || rule.subId == subId) {
                slot = &m_slots[rule.kind];
                saved = rule.saved;
                break;
            }
        }
        // Ids outside every table are dropped without a log, unlike a listed id with an unmatched
        // sub-ID.
        if (!kept)
            return nullptr;
    }
    if (!slot)
        LogNoSlot(packet);
    return slot;
}

bool CReceiverState::Prepare(COLIXPacketBase& packet)
{
    switch (packet.GetId()) {
    case 3:
        if (const auto* fix = RecordOf<FixRecord>(packet)) {
            ConvertFullFix(*fix);
            // The fix's week and scaled time of week go to the time base together with the
            // packet's receive time.
            CTimeBase::GetInstance()->SetWeekTime(fix->timeOfWeek * 0.001, fix->gpsWeek, packet.GetReceiveTime());
        }
        return true;
    case 37:
        if (const auto* rtk = RecordOf<RTKFixRecord>(packet))
            ConvertRtkFix(*rtk);
        return true;
    case 7:
        if (const auto* utc = RecordOf<UTCRecord>(packet))
            CTimeBase::GetInstance()->UpdateLeapSeconds({utc->referenceTime, utc->leapSeconds, utc->referenceWeek,
                utc->leapChangeWeek, utc->leapChangeDay, utc->leapSecondsAfterChange});
        return true;
    case 4:
        return PrepareMeasurement(packet);
    case 18:
        if (const auto* platform = RecordOf<PlatformRecord>(packet))
            m_version.TakePlatform(*platform);
        return true;
    case 19:
        if (packet.GetSubId() != kMiniConfigSubId)
            return true;
        MergeMiniConfig(packet);
        // The mini configuration is never stored itself; its content lives on in the merged full
        // configuration.
        return false;
    default:
        return true;
    }
}

bool CReceiverState::PrepareMeasurement(COLIXPacketBase& packet)
{
    auto* record = RecordOf<MeasurementRecord>(packet);
    if (!record)
        return false;
    switch (packet.GetSubId()) {
    case eMeasurementHeader:
        m_assembly.TakeHeader(*record);
        // Header and block parts only feed the assembly and are not stored.
        return false;
    case eMeasurementBlocks:
        m_assembly.TakeBlocks(*record);
        return false;
    case eMeasurementFooter:
        // An epoch the assembly cannot finish is dropped; a finished one is stored as this footer
        // packet relabelled full, which the eMeasurementFull rule places in the measurement slot.
        if (!m_assembly.Finish(*record))
            return false;
        packet.SetSubId(eMeasurementFull);
        break;
    case eMeasurementFull:
        break;
    default:
        return true; // finds no slot
    }
    // Only a time status of 3 or more sets the week time, for assembled and complete epochs alike.
    if (record->timeStatus >= 3)
        CTimeBase::GetInstance()->SetWeekTime(record->timeOfWeek / 1000, record->gpsWeek, packet.GetReceiveTime());
    return true;
}

void CReceiverState::MergeMiniConfig(const COLIXPacketBase& mini)
{
    COLIXPacketBase* stored = m_slots[eStoredConfig].Get();
    const auto* received = RecordOf<ConfigRecord>(mini);
    if (!stored || !received)
        return; // nothing to merge into
    MergeConfigPayload(*RecordOf<ConfigRecord>(*stored), *received, kMiniConfigSubId);
    // The merged full configuration is written again, so the next start-up sends it with the mini
    // settings applied.
    SaveOLIXPacket(*stored);
}

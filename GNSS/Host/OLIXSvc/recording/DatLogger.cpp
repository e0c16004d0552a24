/*
 * Turns receiver packets into ".dat" records and queues them to the file writer. A static
 * initializer registers a kind with the file manager, so each manager builds CDatLogger objects
 * that share one record pool per manager. OpenRecording validates the folder and name through
 * datfiles and creates the file before opening it for append. HandlePacket retries the
 * start-of-file sequence on every packet until it succeeds once, and dispatches module,
 * corrections and fix packets to writers that ask the converter for pooled records. Writer results
 * are combined with AND, so a single refused record makes the call return 0.
 */
#include "Host/OLIXSvc/recording/DatLogger.h"

#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/FilePaths.h"
#include "Host/OLIXSvc/core/Reporter.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/module-protocol/FixPackets.h"
#include "Host/OLIXSvc/module-protocol/MeasurementPacket.h"
#include "Host/OLIXSvc/module-protocol/NavigationPackets.h"
#include "Host/OLIXSvc/module-protocol/PlatformPackets.h"
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/receiver/SatellitePacketTable.h"
#include "Host/OLIXSvc/recording/DatFilePlace.h"
#include "Host/OLIXSvc/wire/CorrectionsPacket.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr const char* kExtension = ".dat";

// Each file manager gets its own pool of ".dat" records, shared by the loggers it makes.
class CDatKind final : public CRecordFileKind {
public:
    CLogFile* MakeFile(CFileManager& manager) override
    {
        // With nothrow, a failed allocation hands null to the file manager instead of throwing.
        return new (std::nothrow) CDatLogger(manager.FileWriter(), *m_records);
    }

private:
    // The pool lives as long as this kind; every logger it makes keeps a reference to this one
    // pool.
    std::unique_ptr<CDatRecordPool> m_records =
        std::make_unique<CDatRecordPool>(ShortageReport::eEvery, kNoFreeDatRecordText);
};

// Every program that holds this file's code makes its file managers build ".dat" loggers.
[[maybe_unused]] const bool g_datKindPlugged = [] {
    // Runs during static initialization, before main. The bool exists only to force this lambda to
    // run.
    CFileManager::RegisterRecordFileKind(eFileDat, [] { return std::unique_ptr<CRecordFileKind>(new CDatKind); });
    return true;
}();

CConfigManager& Settings()
{
    return *CConfigManager::GetInstance();
}

bool HasExtension(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t extension = std::strlen(kExtension);
    // The suffix test is case-sensitive: "run.dat" keeps its name, while "run.DAT" becomes
    // "run.DAT.dat".
    return length >= extension && std::strcmp(name + length - extension, kExtension) == 0;
}

} // namespace

CDatLogger::CDatLogger(CFileLogger& writer, CDatRecordPool& pool, int (*random)())
    : CLogFile(writer, eFileDat, "wb", "Dat", kExtension, pool, kFileFlagPlainFileSystem)
    , m_conv(pool, random)
    , m_pool(pool)
{
}

bool CDatLogger::OpenRecording(const char* folder, const char* name)
{
    // Any slot other than -1 is taken as already open, and the folder and name are then not
    // checked.
    if (Slot() != -1)
        return true;
    if (!folder || !datfiles::PrepareFolder(folder))
        return false;
    char fileName[kNameCapacity];
    if (name) {
        if (!datfiles::IsBareFileName(name)) {
            CReporter::LogError("CDatLogger - refused file name %s", name);
            return false;
        }
        std::snprintf(fileName, sizeof fileName, "%s%s", name, HasExtension(name) ? "" : kExtension);
        if (!datfiles::CreateNewFile(folder, fileName)) {
            CReporter::LogError("CDatLogger - %s\\%s exists or cannot be made", folder, fileName);
            return false;
        }
    } else {
        // The name built from the "Dat" prefix is copied into base and serves as the stem for the
        // numbered tries.
        MakeFileName("Dat", "");
        char base[kNameCapacity];
        std::snprintf(base, sizeof base, "%s", FileName());
        if (!datfiles::CreateNumberedFile(folder, base, kExtension, fileName, sizeof fileName)) {
            CReporter::LogError("CDatLogger - no new file %s in %s", base, folder);
            return false;
        }
    }
    // The file is new and empty: appending to it never replaces anything, even should another
    // file take its name meanwhile.
    return OpenAppend(folder, fileName);
}

uint32_t CDatLogger::HandlePacket(CPacket* packet, CReceiverState* state)
{
    if (!IsOpen() || !packet || !state)
        return 1;
    // The header is retried on each packet until it succeeds. A failure makes this call return 0,
    // although the packet is still processed.
    uint32_t result = m_headerWritten ? 1 : WriteFileHeader(*state);
    switch (packet->GetKind()) {
    case eKindOLIX:
        if (auto* module = dynamic_cast<COLIXPacketBase*>(packet))
            result &= HandleOLIXPacket(*module, *state);
        break;
    case eKindCorrections:
        // Corrections packets with format 0 make no record.
        if (auto* corrections = dynamic_cast<CCorrectionsPacket*>(packet); corrections && corrections->GetFormat() != 0)
            result &= WriteCorrectionsRecord(*corrections);
        break;
    case eKindPositionFix:
        result &= WriteFixRecords(*packet, *state);
        break;
    default:
        break;
    }
    return result;
}

uint32_t CDatLogger::Queue(CDatRecord* record)
{
    // A null record counts as success because the converter made none.
    return !record || WriteRecord(record) ? 1 : 0;
}

uint32_t CDatLogger::WriteFileHeader(CReceiverState& state)
{
    auto* platform = dynamic_cast<CPlatformPacket*>(state.Stored(eStoredPlatform));
    auto* config = dynamic_cast<CConfigPacket*>(state.Stored(eStoredConfig));
    // Both the stored platform and config packets are needed; without them the call returns 0 and
    // the next packet tries again.
    if (!platform || !config)
        return 0;
    // A record refused by the queue, or not made for want of a free record, ends the sequence; it
    // starts again with the next packet, so no start-of-file record is lost for good.
    auto queued = [this](CDatRecord* record) {
        // A null record is success only while the pool still has free records, meaning the
        // converter chose to make none. With an empty pool it is a shortage and ends the sequence.
        return record ? WriteRecord(record) : m_pool.FreeCount() != 0;
    };
    // A retry restarts at the first record, so records queued before a failure are queued again.
    if (!queued(m_conv.Convert_5_2(platform, state.Version())) || !queued(m_conv.Convert_5_1(config)))
        return 0;
    // GPS ephemerides become records 21, GLONASS ones records 28; the other systems have none.
    for (uint32_t system : {eModuleGps, eModuleGlonass}) {
        const SatelliteRange range = SatelliteRangeOf(system);
        // Every satellite number in the system's range is looked up, and numbers without a stored
        // ephemeris are skipped.
        for (uint32_t n = range.first; n < range.first + range.count; ++n) {
            auto* nav = dynamic_cast<CNavPacket*>(state.Ephemerides().Get(system, n));
            if (nav && !queued(system == eModuleGps ? m_conv.Convert_21_0(nav) : m_conv.Convert_28_0(nav)))
                return 0;
        }
    }
    auto* iono = dynamic_cast<CIonoPacket*>(state.Stored(eStoredIono));
    auto* utc = dynamic_cast<CUTCPacket*>(state.Stored(eStoredUtc));
    // The UTC record is written only when both iono and UTC are stored; their absence does not
    // hold back the header.
    if (iono && utc && !queued(m_conv.Convert_15_0(iono, utc)))
        return 0;
    // This is set only after every record was queued, and from then on HandlePacket stops calling
    // this method.
    m_headerWritten = true;
    return 1;
}

uint32_t CDatLogger::HandleOLIXPacket(COLIXPacketBase& packet, CReceiverState& state)
{
    if (Slot() == -1)
        return 0;
    const uint32_t subId = packet.GetSubId();
    switch (packet.GetId()) {
    case 2:
    case 3:
        // Ids 2 and 3 both go to the altimeter writer, which tells them apart by packet class.
        return WriteAltimeterRecord(packet, state);
    case 4:
        // Only sub-id 1 of id 4 becomes records; other sub-ids count as handled.
        return subId == 1 ? WriteMeasurementRecords(packet, state) : 1;
    case 6: {
        auto* nav = dynamic_cast<CNavPacket*>(&packet);
        // The sub-id selects the system: GPS gives record 21, GLONASS gives 28, and any other
        // system gives nothing.
        if (subId == eModuleGps)
            return Queue(m_conv.Convert_21_0(nav));
        return subId == eModuleGlonass ? Queue(m_conv.Convert_28_0(nav)) : 1;
    }
    case 7:
    case 8:
        // Ids 7 and 8 both write the UTC record from the stored iono and UTC packets, not from
        // this packet.
        return WriteUtcIonoRecord(state);
    case 19:
        return WriteConfigRecord(packet);
    default:
        return 1;
    }
}

uint32_t CDatLogger::WriteAltimeterRecord(COLIXPacketBase& packet, CReceiverState& state)
{
    auto* features = dynamic_cast<CFeatureConfigPacket*>(state.Stored(eStoredFeatureConfig));
    // Without a stored feature config, or with the barometer switch at 0, no record is made and
    // the call returns 1.
    if (!features || features->GetRecord().barometerSwitch == 0)
        return 1;
    uint16_t week = 0;
    uint32_t milliseconds = 0;
    if (auto* fix = dynamic_cast<CFixPacket*>(&packet)) {
        week = fix->GetRecord().gpsWeek;
        milliseconds = fix->GetRecord().timeOfWeek;
    } else if (auto* noFix = dynamic_cast<CNoFixPacket*>(&packet)) {
        // A no-fix packet carries no week, so the time base's current week is used.
        week = static_cast<uint16_t>(CTimeBase::GetInstance()->GetWeek());
        milliseconds = noFix->GetRecord().timeOfWeek;
    } else {
        return 1;
    }
    // Time of week goes from milliseconds to whole seconds: 345600999 ms gives 345600 s. A null
    // record returns 0 here, unlike Queue, which treats null as success.
    CDatRecord* record = m_conv.Convert_34_0(state.Altimeter(), week, milliseconds / 1000);
    return record ? Queue(record) : 0;
}

uint32_t CDatLogger::WriteMeasurementRecords(COLIXPacketBase& packet, CReceiverState& state)
{
    auto* measurement = dynamic_cast<CMeasurementPacket*>(&packet);
    uint32_t result = 1;
    // Records 17 and 27 are each enabled by their own setting, which is read again on every
    // packet.
    if (Settings().m_WriteDatRec17.Value())
        result &= Queue(m_conv.Convert_17_0(measurement));
    if (Settings().m_WriteDatRec27.Value())
        result &= Queue(m_conv.Convert_27(measurement, state.CurrentFix()));
    return result;
}

uint32_t CDatLogger::WriteUtcIonoRecord(CReceiverState& state)
{
    auto* iono = dynamic_cast<CIonoPacket*>(state.Stored(eStoredIono));
    auto* utc = dynamic_cast<CUTCPacket*>(state.Stored(eStoredUtc));
    return iono && utc ? Queue(m_conv.Convert_15_0(iono, utc)) : 1;
}

uint32_t CDatLogger::WriteConfigRecord(COLIXPacketBase& packet)
{
    return Queue(m_conv.Convert_30_3(dynamic_cast<CConfigPacket*>(&packet)));
}

uint32_t CDatLogger::WriteFixRecords(CPacket& packet, CReceiverState& state)
{
    auto* fix = dynamic_cast<CPositionFixPacket*>(&packet);
    // Only fixes whose valid equals 1 make records; others count as handled.
    if (!fix || fix->Fix().valid != 1)
        return 1;
    auto* measurement = dynamic_cast<CMeasurementPacket*>(state.Stored(eStoredMeasurement));
    uint32_t result = 1;
    if (Settings().m_WriteDatRec11.Value())
        result = Queue(m_conv.Convert_11_1(fix, measurement));
    if (Settings().m_WriteDatRec29.Value())
        (void)Queue(m_conv.Convert_29_0(fix, measurement));
    return result;
}

uint32_t CDatLogger::WriteCorrectionsRecord(CCorrectionsPacket& packet)
{
    // With the setting off, this returns 1 without converting.
    return Settings().m_WriteDatRec98.Value() ? Queue(m_conv.Convert_98_0(&packet)) : 1;
}

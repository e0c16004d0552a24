#pragma once
// The receiver's memory while it runs: the newest module packet of each kind (per satellite for
// almanacs and ephemerides, per system for satellite masks), the measurement epoch assembled from
// its parts, the version facts, the values kept for the client reports, and the saving of
// configuration-type packets as module-frame files in the receiver-state folder, from which the
// next start-up sends them to the module again.
//
// Used only in the receiver state manager's thread. Every slot holds exactly one reference on its
// packet; emptying the store gives back those references and no more, so a packet that another
// holder still reads stays its holder's until that holder is done.
#include "Host/OLIXSvc/receiver/MeasurementAssembly.h"
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"
#include "Host/OLIXSvc/receiver/ReceiverVersion.h"
#include "Host/OLIXSvc/receiver/SatellitePacketTable.h"
#include "Host/OLIXSvc/receiver/StoredPacket.h"

#include <cstdint>
#include <memory>

class CFileManager;
class CHostManager;

// The single slots, one per stored kind (ids and sub-IDs in ReceiverState.cpp).
enum StoredKind : uint32_t {
    eStoredNoFix,
    eStoredFullFix,
    eStoredMeasurement, // whole epochs only (sub-ID 1)
    eStoredRtkNoFix,
    eStoredRtkFix,
    eStoredUtc,
    eStoredIono,
    eStoredGpsMessage,
    eStoredGpsAlmanacHealth,  // id 10 sub-ID 0
    eStoredQzssAlmanacHealth, // id 10 sub-ID 4
    eStoredRawNav,
    eStoredWaasMessage,
    eStoredWaasIono,
    eStoredSvSelection,
    eStoredHealth,
    eStoredTrackStatus,
    eStoredPlatform,
    eStoredConfig, // the full configuration (id 19 sub-ID 1)
    eStoredLastCorrection,
    eStoredExtCorrection,
    eStoredDgpsConfig,
    eStoredFeatureConfig,
    eStoredBarometer,
    eStoredGalSysData,
    eStoredAntennaConfig,
    eStoredKindCount,
};

// Elevation, PDOP and signal masks as the client commands switch between them.
struct MaskSet {
    float pdopMask;
    float elevationMask; // radians
    float signalMask;
};

// Values the client commands set and the client reports read.
struct ClientSettings {
    uint8_t dgpsMode = 0;
    uint32_t versionRequestFlags[2] = {};
    uint8_t options[4] = {};
    MaskSet alternate{99.0f, 0.08726646f, 12.0f}; // 5 degrees of elevation
    MaskSet saved{9.0f, 0.08726646f, 30.0f};
};

// The barometric altimeter's latest values.
struct AltimeterStatus {
    uint8_t calibrated = 0;
    float pressure = 0.0f;       // pascal
    uint32_t pressureTime = 0;   // the barometer packet's time, milliseconds
    float altitude = 0.0f;       // calibrated, metres
    float values[2] = {};
};

class CReceiverState {
public:
    static constexpr uint32_t kSvMaskSystems = 7;

    // Large: build it on the heap.
    CReceiverState(CFileManager& files, CHostManager& host);
    ~CReceiverState();
    CReceiverState(const CReceiverState&) = delete;
    CReceiverState& operator=(const CReceiverState&) = delete;

    // Keeps the packet in its kind's slot (taking a reference of its own) after the kind's
    // conversions and time updates; the caller keeps its reference.
    void StorePacket(COLIXPacketBase& packet);
    // Gives back every slot's reference and clears the per-run values.
    void ReleaseAll();

    // Writes the packet as the one frame of the receiver-state file of its log name; 1 when queued.
    int SaveOLIXPacket(const COLIXPacketBase& packet);
    // The packet of the receiver-state file `name`, from the module-packet pool with its reference
    // taken (the caller gives it back); null when the file is missing, short or damaged.
    COLIXPacketBase* RetrieveOLIXPacket(const char* name);

    // The module's full fix into the OLIX fix, its RTK fix into the OVARA fix; both return 1.
    int ConvertFullFix(const FixRecord& record);
    int ConvertRtkFix(const RTKFixRecord& record);

    COLIXPacketBase* Stored(StoredKind kind) const { return m_slots[kind].Get(); }
    // The satellite mask of a system value 0 to 6, else null.
    COLIXPacketBase* StoredSvMask(uint32_t system) const;
    const CSatellitePacketTable& Almanacs() const { return m_almanacs; }
    const CSatellitePacketTable& Ephemerides() const { return m_ephemerides; }
    const CMeasurementAssembly& Assembly() const { return m_assembly; }

    const CPositionFixPacket& OlixFix() const { return *m_olixFix; }
    const CPositionFixPacket& OvaraFix() const { return *m_ovaraFix; }
    // The selected fix of the epoch, held by one reference until the next one replaces it.
    void SetCurrentFix(CPositionFixPacket& fix) { m_currentFix.Replace(&fix); }
    CPositionFixPacket* CurrentFix() const { return m_currentFix.Get(); }

    const ReceiverVersionBlock& Version() const { return m_version.Block(); }
    // The last full fix's ellipsoid height minus its altitude above mean sea level.
    double GeoidSeparation() const { return m_geoidSeparation; }
    ClientSettings& Settings() { return m_settings; }
    AltimeterStatus& Altimeter() { return m_altimeter; }

private:
    // The slot of the packet; null when it has none. Logs a kind whose sub-ID or satellite selects none.
    CStoredPacket* SlotOf(const COLIXPacketBase& packet, bool& saved);
    // The kind's work before storing; false when the packet is not to be stored.
    bool Prepare(COLIXPacketBase& packet);
    bool PrepareMeasurement(COLIXPacketBase& packet);
    void MergeMiniConfig(const COLIXPacketBase& mini);

    CFileManager& m_files;
    CStoredPacket m_slots[eStoredKindCount];
    CStoredPacket m_svMasks[kSvMaskSystems];
    CSatellitePacketTable m_almanacs;
    CSatellitePacketTable m_ephemerides;
    CMeasurementAssembly m_assembly;
    std::unique_ptr<CPositionFixPacket> m_olixFix;
    std::unique_ptr<CPositionFixPacket> m_ovaraFix;
    CHeldPacket<CPositionFixPacket> m_currentFix;
    CReceiverVersion m_version;
    double m_geoidSeparation = 0.0;
    ClientSettings m_settings;
    AltimeterStatus m_altimeter;
};

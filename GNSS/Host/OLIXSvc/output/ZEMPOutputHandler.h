#pragma once
// Everything the service sends to client ports in ZEMP: the pool of 60 out-packets the reports are
// built in, the per-port options with their file "ZEMPStreamOpt", the choice of the classic or the
// newer framing, and the path by which a finished report reaches the ports. The reports themselves
// are built by CZEMPReports. Only the receiver state manager's thread calls it; the reference
// counts are atomic because the ports give them back.
#include "Host/OLIXSvc/core/SavedContents.h"
#include "Host/OLIXSvc/output/ZEMPAutomaticState.h"
#include "Host/OLIXSvc/output/ZEMPPacketPool.h"
#include "Host/OLIXSvc/output/ZEMPPortOptions.h"
#include "Host/OLIXSvc/output/ZEMPReports.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCommInterface; class CFileManager; class CHostManager; class COLIXPacketBase; class CZEMPPacket;
class CReceiverState; class CNMEAOutputHandler; class OLIXPacketOut; struct ReceiverVersionBlock;
struct MeasurementRecord; struct PositionFix; struct ConfigRecord; struct NavRecord;

class CZEMPOutputHandler {
public:
    static constexpr uint32_t kPoolSize = CZEMPPacketPool::kSize;
    static constexpr uint32_t kAllPorts = 255;

    CZEMPOutputHandler(CCommInterface* comm, CFileManager* files); // pool of 60, option per port, loads "ZEMPStreamOpt" when files
    ~CZEMPOutputHandler();
    CZEMPOutputHandler(const CZEMPOutputHandler&) = delete;
    CZEMPOutputHandler& operator=(const CZEMPOutputHandler&) = delete;

    // The entry points mark whether what they send is automatic (module packets and epochs) or an
    // answer (requests); the automatic-report filter of SendToPort depends on it.
    void HandleOLIXPacket(COLIXPacketBase* packet, CReceiverState* state);
    void HandleRequest(CZEMPPacket* request, CReceiverState* state, CNMEAOutputHandler* nmea); // sets request's handled flag when recognised
    void OutputEpoch(CReceiverState* state);

    // Consumes the packet's reference in every case (sent or refused by the port's filter).
    uint32_t SendToPort(OLIXPacketOut* packet, uint32_t port);
    // To one port, or to every port for kAllPorts; consumes the packet's reference. Null is ignored.
    // Of the copies for every port, the asker's is its answer and the others are shared; what goes to
    // the asker alone is its answer too.
    void SendPacket(OLIXPacketOut* packet, uint32_t port);

    // Names the port whose request is being answered while it lives, so that what it is sent,
    // its copies of the reports for every port included, are its own answers; without one, every
    // such copy is shared.
    class Asker {
    public:
        Asker(CZEMPOutputHandler& handler, uint32_t port) : m_handler(handler) { handler.m_asker = port; }
        ~Asker() { m_handler.m_asker = kNoAsker; }
        Asker(const Asker&) = delete;
        Asker& operator=(const Asker&) = delete;

    private:
        CZEMPOutputHandler& m_handler;
    };
    // Splits the NMEA out-packet at each LF into reports 0x1A01 for the port (or every port);
    // bytes after the last LF are dropped. Consumes the NMEA packet's reference.
    void SendWrappedNMEA(OLIXPacketOut* nmea, uint32_t port);

    // The reports the receiver control sends itself: the echo of a request nobody handled, and
    // the version at the end of the module start-up.
    OLIXPacketOut* GenUnknownRequest_0x13(const CZEMPPacket& request)
    {
        return m_reports.GenUnknownRequest_0x13(request);
    }
    OLIXPacketOut* GenVersion_0x45(const ReceiverVersionBlock& version, uint32_t value)
    {
        return m_reports.GenVersion_0x45(version, value);
    }

    // A free out-packet of the pool holding one reference, or false (and an error line) when all
    // are held.
    bool GetFreePacket(OLIXPacketOut*& packet) { return m_pool.GetFreePacket(packet); }

    // The settings: a port's options, saved to "ZEMPStreamOpt" (0 when nothing was written); the
    // framing; and the platform the power readings and the configuration-missing flag come from,
    // the service's own platform manager unless another is set.
    ZEMPPortOptions& PortOptions(uint32_t port) { return *m_ports[port]; }
    uint32_t SaveOptions();
    // At the stop, before the file writer ends: options whose last write was lost are written again.
    void SaveLostOptions();
    // In the running thread, each pass: options whose last write was lost are written again a while
    // later (CSavedContents::RetryLostWrite).
    void RetryLostOptions();
    void SetNewerFraming(bool newer) { m_newerFraming = newer; }
    void SetHostManager(CHostManager* host) { m_host = host; }

private:
    void CreatePortOptions();
    void ResetOptions();
    // Takes "ZEMPStreamOpt" when it holds exactly one record per port; otherwise every port gets
    // the defaults, which are saved, and the result is false.
    bool LoadOptions();
    uint32_t PortCount() const { return static_cast<uint32_t>(m_ports.size()); }
    // SendToPort for one copy of a report for every port.
    uint32_t SendCopy(OLIXPacketOut* packet, uint32_t port);
    // Whether SendToPort may pass the packet to the port; releases it when not.
    bool Passes(OLIXPacketOut* packet, uint32_t port);
    // Whether a port that filters automatic reports takes this one (by its first id byte).
    bool IsAutoReportAllowed(const OLIXPacketOut& packet) const;

    // The answer to a request (and the options it sets); true when the request is handled here.
    bool AnswerRequest(CZEMPPacket& request, CReceiverState& state, CNMEAOutputHandler* nmea);
    bool AnswerSatData(const CZEMPPacket& request, CReceiverState& state);
    void AnswerSVMasks(const CZEMPPacket& request, CReceiverState& state);
    bool AnswerSatStatus(const CZEMPPacket& request, CReceiverState& state);
    bool AnswerNMEAOptions(const CZEMPPacket& request, CNMEAOutputHandler* nmea);
    bool AnswerPortConfig(const CZEMPPacket& request);
    bool AnswerOptionRequest(const CZEMPPacket& request);

    // The automatic reports of each module packet kind.
    void HandleFixPacket(const COLIXPacketBase& packet, CReceiverState& state);
    void HandleMeasurement(const COLIXPacketBase& packet, CReceiverState& state);
    void HandleConfig(const COLIXPacketBase& packet, CReceiverState& state);
    void SendReportOfReason(uint32_t reason, const ConfigRecord& config, CReceiverState& state);
    void HandleHealth(CReceiverState& state);
    void RecomputePeriods();

    // The reports the fix epochs send to every port: fix mode, correction state, health and the
    // satellite reports, when the fix summary changed and in any case every 15th epoch.
    void OutputFixReports(CReceiverState& state);
    // Compares the fix summary with the one of the last change and keeps it; true on a change.
    bool UpdateFixSummary(CReceiverState& state);
    // The position, velocity and statistics reports of one port in a fix epoch.
    void OutputPortFix(const PositionFix& fix, uint32_t port);
    // Reports 0x46 and 0x4B from the fix, the satellite selection and the health packet.
    void SendHealth(CReceiverState& state);
    // Report 0x4C10 from the stored health packet.
    void SendConfigStatus(CReceiverState& state);
    // Report 0x82 as the fix summary and the configuration echo send it.
    OLIXPacketOut* GenDGPSModeOfState(CReceiverState& state);

    // Marks a new ephemeris for announcement; `moduleSystem` is the packet's sub-ID.
    void StoreSatFlags(const NavRecord& nav, uint32_t moduleSystem);
    // Announces the marked ephemerides that the fix packet's fix does not still use in an older
    // issue; `fullFix` tells a FullFix packet from a NoFix packet.
    void SendSatDataUpdates(CReceiverState& state, bool fullFix);
    // Reports 0x8FB100 and 0x8FB101 for the satellites that the ZEMP system selector, the signal
    // group bits and the satellite number (0 each: all) admit.
    void SendSatReports(uint8_t selector, uint8_t groups, uint8_t satellite, const MeasurementRecord* measurement);
    // Reports 0x5C for one satellite of a system, or for every measured one (satellite 0).
    void SendSatTracking(uint8_t satellite, uint8_t system, const MeasurementRecord* measurement);
    // The measurement set of the newer framing for one port: header, footer and
    // pages of up to 12 satellites per system.
    void SendGNSSMeasurements(const MeasurementRecord* measurement, const PositionFix* fix, const ConfigRecord* config,
                              uint32_t port);

    CHostManager& Host();

    CCommInterface* m_comm;
    CFileManager* m_files;
    CSavedContents m_saved; // the writes of "ZEMPStreamOpt"
    ZEMPAutomaticState m_auto;
    CHostManager* m_host = nullptr;
    std::vector<std::unique_ptr<ZEMPPortOptions>> m_ports;
    bool m_automatic = false;
    static constexpr uint32_t kNoAsker = 0xFFFFFFFFu;
    uint32_t m_asker = kNoAsker;
    CZEMPPacketPool m_pool;
    bool m_newerFraming = true;
    CZEMPReports m_reports{m_pool, m_newerFraming}; // after the pool and the framing it refers to
};

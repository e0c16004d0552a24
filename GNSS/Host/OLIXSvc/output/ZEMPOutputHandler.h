#pragma once
// Everything the service sends to client ports in ZEMP: the pool of 60 out-packets the reports are
// built in, the per-port options with their file "ZEMPStreamOpt", the choice of the classic or the
// newer framing, and the path by which a finished report reaches the ports. Only the receiver state
// manager's thread calls it; the reference counts are atomic because the ports give them back.
#include "Host/OLIXSvc/output/ZEMPAutomaticState.h"
#include "Host/OLIXSvc/output/ZEMPPortOptions.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCommInterface; class CFileManager; class CTimeBase; class CHostManager; class COLIXPacketBase; class CZEMPPacket;
class CReceiverState; class CNMEAOutputHandler; class OLIXPacketOut; struct ReceiverVersionBlock;
struct MeasurementRecord; struct PositionFix; struct AlmanacRecord; struct AlmanacHealthRecord; struct UTCParameters;
struct ConfigRecord; struct FeatureConfigRecord; struct HealthRecord; struct AntennaConfigRecord; struct IonoRecord;
struct SVMaskRecord; struct GPSMessageRecord; struct NavRecord; struct NoFixRecord; struct SVSelectionRecord;
struct NMEAPortOptions; struct CommPortSettings; struct DGPSConfigRecord; struct LastCorrectionRecord;
struct ExtCorrectionRecord; struct RFPowerRecord; struct AltimeterStatus;

class CZEMPOutputHandler {
public:
    static constexpr uint32_t kPoolSize = 60;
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
    void SendPacket(OLIXPacketOut* packet, uint32_t port);
    // Splits the NMEA out-packet at each LF into reports 0x1A01 for the port (or every port);
    // bytes after the last LF are dropped. Consumes the NMEA packet's reference.
    void SendWrappedNMEA(OLIXPacketOut* nmea, uint32_t port);
    // Whether a port that filters automatic reports takes this one (by its first id byte).
    bool IsAutoReportAllowed(const OLIXPacketOut& packet) const;

    // A free out-packet holding one reference, or false (and an error line) when all are held.
    bool GetFreePacket(OLIXPacketOut*& packet);

    // Writes every port's record to "ZEMPStreamOpt"; 0 when nothing was written.
    uint32_t SaveOptions();
    // Takes "ZEMPStreamOpt" when it holds exactly one record per port; otherwise every port gets
    // the defaults, which are saved, and the result is false.
    bool LoadOptions();

    uint32_t PortCount() const { return static_cast<uint32_t>(m_ports.size()); }
    ZEMPPortOptions& PortOptions(uint32_t port) { return *m_ports[port]; }
    bool NewerFraming() const { return m_newerFraming; }
    void SetNewerFraming(bool newer) { m_newerFraming = newer; }
    bool Automatic() const { return m_automatic; }

    // The reports the fix epochs send to every port: fix mode, correction state, health and the
    // satellite reports, when the fix summary changed and in any case every 15th epoch.
    void OutputFixReports(CReceiverState& state);
    // Compares the fix summary with the one of the last change and keeps it; true on a change.
    bool UpdateFixSummary(CReceiverState& state);
    // Reports 0x46 and 0x4B from the fix, the satellite selection and the health packet.
    void SendHealth(CReceiverState& state);
    // Report 0x4C10 from the stored health packet.
    void SendConfigStatus(CReceiverState& state);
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
    const ZEMPAutomaticState& AutomaticState() const { return m_auto; }
    // The platform the power readings and the configuration-missing flag come from; the service's
    // own platform manager unless another is set.
    void SetHostManager(CHostManager* host) { m_host = host; }

    // Reports. Each takes a free packet, writes one frame and returns it holding one reference, or
    // null when no packet is free, an input is missing or the frame would not fit.

    // Report 0x13 echoing the request's id and raw data; null when no out-packet is free.
    OLIXPacketOut* GenUnknownRequest_0x13(const CZEMPPacket& request);
    // Report 0x45 from the version block; null when no out-packet is free.
    OLIXPacketOut* GenVersion_0x45(const ReceiverVersionBlock& version, uint32_t value);
    // One NMEA line (with its CR LF) in report 0x1A01.
    OLIXPacketOut* GenWrappedNMEA_0x1A01(const uint8_t* line, uint32_t length);

    // The time base's GPS time, week and leap seconds, read together.
    OLIXPacketOut* GenTimeOfWeek_0x41(CTimeBase& timeBase);
    // The platform's power readings; null when the platform gives none.
    OLIXPacketOut* GenHostReadings_0x53(CHostManager& host);

    // Position and velocity of a fix (null: none), the port's I/O options, the oscillator offset.
    OLIXPacketOut* GenPosECEF_0x42(const PositionFix* fix);
    OLIXPacketOut* GenVelECEF_0x43(const PositionFix* fix);
    OLIXPacketOut* GenPosLLA_0x4A(const PositionFix* fix, const ZEMPPortOptions& options);
    OLIXPacketOut* GenVelENU_0x56(const PositionFix* fix);
    OLIXPacketOut* GenIOOptions_0x55(const ZEMPPortOptions& options);
    // From the module fix's clock drift (0 when no fix is stored).
    OLIXPacketOut* GenOscillatorOffset_0x4D(float clockDrift);

    // Reports from module packets and the receiver's status. Null for a record the report has no
    // form for (an almanac of SBAS or GLONASS, an almanac health of another sub-ID).
    OLIXPacketOut* GenAlmanac_0x40(const AlmanacRecord& almanac);
    OLIXPacketOut* GenGPSMessage_0x48(const GPSMessageRecord& message);
    OLIXPacketOut* GenAlmanacHealth_0x49(const AlmanacHealthRecord& health, uint32_t subId);
    OLIXPacketOut* GenUTCParams_0x4F(const UTCParameters& utc);
    OLIXPacketOut* GenOperatingParams_0x4C(const ConfigRecord& config);
    OLIXPacketOut* GenSmartSettings_0x4C01(const ConfigRecord& config);
    OLIXPacketOut* GenFeatureSwitches_0x4C02(const FeatureConfigRecord& features, const ConfigRecord& config);
    OLIXPacketOut* GenConfigStatus_0x4C10(const HealthRecord& health);
    OLIXPacketOut* GenAntennaSwitches_0x4C11(const AntennaConfigRecord& antenna);
    OLIXPacketOut* GenHealth_0x46(uint8_t statusA, uint8_t statusB);
    OLIXPacketOut* GenReceiverStatus_0x4B(uint32_t productCode, uint8_t statusC);
    OLIXPacketOut* GenVersionDetail_0x4502(const ReceiverVersionBlock& version);

    // Satellite system data (0x58): the status of a request, and the ionosphere, UTC and almanac
    // health forms. Health takes data type 3 with the GPS almanac health, 11 with the QZSS one.
    OLIXPacketOut* GenSatDataStatus_0x58(uint8_t statusCode, uint8_t dataType, uint8_t satellite);
    OLIXPacketOut* GenSatDataIono_0x58(const IonoRecord& iono);
    OLIXPacketOut* GenSatDataUTC_0x58(const UTCParameters& utc);
    OLIXPacketOut* GenSatDataHealth_0x58(uint8_t dataType, const AlmanacHealthRecord& almanacHealth,
                                         const HealthRecord& health);

    // One satellite's almanac or ephemeris in the form its data type names; a type without a form
    // gives the report holding the operation byte alone. Ephemeris type 0 takes the packet's system.
    OLIXPacketOut* GenSatDataAlmanac_0x58(uint8_t dataType, const AlmanacRecord& almanac);
    OLIXPacketOut* GenSatDataEphemeris_0x58(uint8_t dataType, const NavRecord& nav);
    // The ephemeris status of one satellite; the blocks of SBAS, GLONASS and Galileo in the newer
    // framing only.
    OLIXPacketOut* GenSatStatus_0x5B(const NavRecord& nav);
    // Fix mode, dilutions and used satellites of the fix, or without one (null) of the module's
    // latest no-fix and satellite selection (each null when none is stored).
    OLIXPacketOut* GenSatSelection_0x6D(const PositionFix* fix, const NoFixRecord* noFix,
                                        const SVSelectionRecord* selection);

    // The enable masks of one system's satellites.
    OLIXPacketOut* GenSVMasks0x5901(const SVMaskRecord& masks);

    // Measurement reports, from a whole measurement epoch (null: none stored) and the port's
    // options. Those that count signal changes keep the port's change counters up to date.
    OLIXPacketOut* GenSignalLevels_0x47(uint32_t selector, const MeasurementRecord* measurement);
    OLIXPacketOut* GenSatTracking_0x5C(uint32_t entry, const MeasurementRecord* measurement);
    OLIXPacketOut* GenMeasOutputMode_0x6E01(const ZEMPPortOptions& options);
    OLIXPacketOut* GenMeasOutputInterval_0x6E05(const ZEMPPortOptions& options);
    OLIXPacketOut* GenMeasRecord_0x6F01(const MeasurementRecord* measurement, ZEMPPortOptions& options);
    // Built right after 0x6F01 of the same epoch: it reads the changed flags that one left.
    OLIXPacketOut* GenMeasAux_0x6F10(const MeasurementRecord* measurement, const ZEMPPortOptions& options);
    // `fixWord`: the word the epoch's module fix carries for the header (0: none).
    OLIXPacketOut* GenGNSSMeasHeader_0x6F20(const MeasurementRecord* measurement, uint16_t fixWord,
                                            const ZEMPPortOptions& options, uint8_t satelliteCount, uint8_t pageCount);
    // One page: up to 12 of the satellites of `system` whose signals the page sends, from the
    // `firstIndex`-th of them, `systemCount` of them in all.
    OLIXPacketOut* GenGNSSMeasBlock_0x6F21(const MeasurementRecord* measurement, ZEMPPortOptions& options,
                                           uint8_t page, uint32_t firstIndex, uint32_t systemCount, uint8_t system);
    OLIXPacketOut* GenGNSSMeasFooter_0x6F22(const MeasurementRecord* measurement);

    // Answers about settings: the kept bytes of request 0x70, two configuration values, a port's
    // NMEA options (`selector` picks the format bytes of 0x7BC6), the port's ZEMP output rate,
    // masks and multipliers, and a port's serial settings with its protocols.
    OLIXPacketOut* GenSettingsEcho_0x70(const uint8_t (&bytes)[4]);
    OLIXPacketOut* GenConfigEcho_0x76(const ConfigRecord& config);
    OLIXPacketOut* GenConfigValue_0x78(const ConfigRecord& config);
    OLIXPacketOut* GenNMEAOptions_0x7B07(uint32_t port, const NMEAPortOptions& options);
    OLIXPacketOut* GenNMEAIntervalMask_0x7BC0(uint32_t port, const NMEAPortOptions& options);
    OLIXPacketOut* GenNMEAFormatOptions_0x7BC6(uint32_t port, uint8_t selector, const NMEAPortOptions& options);
    OLIXPacketOut* GenOutputRate_0x7D00(const ZEMPPortOptions& options);
    OLIXPacketOut* GenAutoReportMasks_0x7D01(const ZEMPPortOptions& options);
    OLIXPacketOut* GenOutputDecimation_0x7D02(const ZEMPPortOptions& options);
    OLIXPacketOut* GenPortConfig_0xBC(uint32_t port, const CommPortSettings& settings, uint32_t inputProtocol,
                                      uint32_t outputProtocol);

    // The differential mode a client asked for (`mode`) as the fix (null: none) meets it, with the
    // DGPS configuration's station value.
    OLIXPacketOut* GenDGPSMode_0x82(const PositionFix* fix, uint8_t mode, uint16_t stationValue);
    OLIXPacketOut* GenPosECEFDouble_0x83(const PositionFix* fix);
    OLIXPacketOut* GenPosLLADouble_0x84(const PositionFix* fix, const ZEMPPortOptions& options);
    OLIXPacketOut* GenStatsSwitchA_0x8B00(const ZEMPPortOptions& options);
    OLIXPacketOut* GenStatsSwitchB_0x8B01(const ZEMPPortOptions& options);
    OLIXPacketOut* GenPositionStatsA_0x8B02(const PositionFix* fix, const ZEMPPortOptions& options);
    OLIXPacketOut* GenPositionStatsB_0x8B03(const PositionFix* fix, const ZEMPPortOptions& options);

    // Differential state and configuration (null inputs give no report, except the LastCorr).
    OLIXPacketOut* GenDGPSConfig_0x8F89(const DGPSConfigRecord* dgps);
    OLIXPacketOut* GenSVList_0x8FA5(const DGPSConfigRecord* dgps);
    OLIXPacketOut* GenFixSummary_0x8F9A(const LastCorrectionRecord* lastCorr, const PositionFix* fix);
    OLIXPacketOut* GenFixAux_0x8FB201(const ExtCorrectionRecord& ext);
    OLIXPacketOut* GenModuleReport_0x8FB102(const RFPowerRecord& rf);
    OLIXPacketOut* GenConfigReport_0x8FB103(const ConfigRecord& config);
    // The altimeter reading for the epoch at `epochMs`.
    OLIXPacketOut* GenAuxFix_0x9C00(uint32_t epochMs, const AltimeterStatus& altimeter);

    // Satellite reports: the positions of the satellites that `satellite` (0: all) and the ZEMP
    // system selector admit, and the signal states of one module system's satellites in one group.
    OLIXPacketOut* GenSatReport_0x8FB100(uint8_t satellite, uint8_t reported, uint8_t blocks, uint8_t counted,
                                         uint8_t selector, const MeasurementRecord* measurement);
    OLIXPacketOut* GenSatReportDetail_0x8FB101(uint8_t satellite, uint8_t systemCount, uint8_t block,
                                               uint8_t system, uint8_t group, const MeasurementRecord& measurement);

private:
    void InitPacketPool();
    void CreatePortOptions();
    void ResetOptions();
    void Release(OLIXPacketOut* packet);
    // The report pattern: a free packet with its frame started (null when none is free), and the
    // frame closed (the classic 16-bit sum first when asked); Finish gives the packet back and
    // returns null when the frame did not fit.
    OLIXPacketOut* BeginReport(uint32_t id);
    OLIXPacketOut* FinishReport(OLIXPacketOut* packet, bool withSum = false);
    // BeginReport for the measurement output: null unless the epoch is complete and the port's mode
    // asks for measurements.
    OLIXPacketOut* BeginMeasurementReport(uint32_t id, const MeasurementRecord* m, const ZEMPPortOptions& options);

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
    // The position, velocity and statistics reports of one port in a fix epoch.
    void OutputPortFix(const PositionFix& fix, uint32_t port);
    // Report 0x82 as the fix summary and the configuration echo send it.
    OLIXPacketOut* GenDGPSModeOfState(CReceiverState& state);
    void RecomputePeriods();

    CCommInterface* m_comm;
    CFileManager* m_files;
    ZEMPAutomaticState m_auto;
    CHostManager* m_host = nullptr;
    CHostManager& Host();
    std::vector<std::unique_ptr<OLIXPacketOut>> m_pool;
    std::vector<std::unique_ptr<ZEMPPortOptions>> m_ports;
    bool m_newerFraming = true;
    bool m_automatic = false;
};

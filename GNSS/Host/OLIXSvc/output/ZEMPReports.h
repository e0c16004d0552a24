#pragma once
// The ZEMP reports, one builder per report id: each takes a free packet of the pool, writes one
// frame in the framing the owner has chosen and returns the packet holding one reference, or null
// when no packet is free, an input is missing or the frame would not fit. The caller sends it.
#include <cstdint>

class CZEMPPacketPool; class CTimeBase; class CHostManager; class CZEMPPacket; class OLIXPacketOut;
struct ReceiverVersionBlock; struct MeasurementRecord; struct PositionFix; struct AlmanacRecord;
struct AlmanacHealthRecord; struct UTCParameters; struct ConfigRecord; struct FeatureConfigRecord; struct HealthRecord;
struct AntennaConfigRecord; struct IonoRecord; struct SVMaskRecord; struct GPSMessageRecord; struct NavRecord;
struct NoFixRecord; struct SVSelectionRecord; struct NMEAPortOptions; struct CommPortSettings; struct DGPSConfigRecord;
struct LastCorrectionRecord; struct ExtCorrectionRecord; struct RFPowerRecord; struct AltimeterStatus;
struct ZEMPPortOptions;

class CZEMPReports {
public:
    // Builds in `pool`'s packets, in the newer framing while `newerFraming` is true; both belong
    // to the owner and outlive the reports.
    CZEMPReports(CZEMPPacketPool& pool, const bool& newerFraming) : m_pool(pool), m_newerFraming(newerFraming) {}
    CZEMPReports(const CZEMPReports&) = delete;
    CZEMPReports& operator=(const CZEMPReports&) = delete;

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
    // The report pattern: a free packet with its frame started (null when none is free), and the
    // frame closed (the classic 16-bit sum first when asked); Finish gives the packet back and
    // returns null when the frame did not fit.
    OLIXPacketOut* BeginReport(uint32_t id);
    OLIXPacketOut* FinishReport(OLIXPacketOut* packet, bool withSum = false);
    // BeginReport for the measurement output: null unless the epoch is complete and the port's mode
    // asks for measurements.
    OLIXPacketOut* BeginMeasurementReport(uint32_t id, const MeasurementRecord* m, const ZEMPPortOptions& options);

    CZEMPPacketPool& m_pool;
    const bool& m_newerFraming;
};

#pragma once
// NMEA 0183 output to the client ports: the sentences of every selected fix on the ports that read
// NMEA (or ZEMP ports that asked for them wrapped in report 0x1A01), ALM sentences on GPS almanacs,
// and the per-port options that clients change by request and that survive in "NMEAStreamOpt".
// No thread and no lock: only the receiver state manager's thread calls it. Sentences are built in
// a pool of 60 out-packets, so the data path allocates nothing.
#include "Host/OLIXSvc/core/RefusalLog.h"
#include "Host/OLIXSvc/core/SavedContents.h"
#include "Host/OLIXSvc/output/NMEAEpochContext.h"
#include "Host/OLIXSvc/output/NMEAPacketOut.h"
#include "Host/OLIXSvc/output/NMEAPortOptions.h"

#include <cstdint>
#include <memory>

class CCommInterface; class CFileManager; class COLIXPacketBase; class CZEMPPacket;
class CReceiverState; class CZEMPOutputHandler; class CPositionFixPacket;
struct AlmanacRecord;
struct ConfigRecord;
struct MeasurementRecord;

class CNMEAOutputHandler {
public:
    static constexpr uint32_t kPoolSize = 60;
    static constexpr const char* kOptionsFile = "NMEAStreamOpt";

    CNMEAOutputHandler(CCommInterface* comm, CFileManager* files); // pool of 60, masks 191 / 153 (flag 0x200), loads "NMEAStreamOpt"
    ~CNMEAOutputHandler();
    CNMEAOutputHandler(const CNMEAOutputHandler&) = delete;
    CNMEAOutputHandler& operator=(const CNMEAOutputHandler&) = delete;

    // Full measurements set the whole-second flag and the UTC offset; GPS almanacs go out as ALM.
    void HandleOLIXPacket(COLIXPacketBase* packet, CReceiverState* state, CZEMPOutputHandler* zemp);
    // The set forms of 0x7A07, 0x7AC0 and 0x7AC6 for the port the request names; 1 (and the request
    // marked handled) when applied. One that names a port closed to it is refused and logged.
    uint32_t HandleZEMPPacket(CZEMPPacket* request, CReceiverState* state);
    // Log the counts of the refusals of bursts that have ended, or of every burst.
    void ReportEndedRefusals() { m_Refusals.ReportEnded(); }
    void FlushRefusals() { m_Refusals.Flush(); }
    // The sentences of the current fix for every due port; returns the number of packets sent.
    uint32_t OutputEpoch(CReceiverState* state, CZEMPOutputHandler* zemp);
    // The epoch's fix, set by the receiver state manager before OutputEpoch (it keeps the reference;
    // the handler only reads it until the next SetCurrentFix).
    void SetCurrentFix(CPositionFixPacket* fix);
    void ClearEpochFlag(); // clears the per-epoch flag after OutputEpoch

    // The port's options; null when the port does not exist.
    NMEAPortOptions* GetPortOptions(uint32_t port);
    // ALM of GPS satellite 1..32 to every port that selects it; true when any port took part.
    bool SendAlmanac(CReceiverState* state, uint32_t satellite, CZEMPOutputHandler* zemp);
    // Hands one sentence packet to a port, wrapped line by line for a ZEMP port; consumes its reference.
    void SendToPort(CNMEAPacketOut* packet, uint32_t port, CZEMPOutputHandler* zemp);
    // A free, cleared packet with one reference; null (and an error line) when all 60 are held.
    CNMEAPacketOut* GetFreePacket();
    bool SaveOptions();
    // At the stop, before the file writer ends: options whose last write was lost are written again.
    void SaveLostOptions();
    // In the running thread, each pass: options whose last write was lost are written again a while
    // later (CSavedContents::RetryLostWrite).
    void RetryLostOptions();
    bool LoadOptions();
    void UpdateLocalZone();
    void GetCurrentTime(NMEATimeRecord& time);
    const NMEAEpochContext& Context() const { return m_Context; }

    // Calendar date of a GPS week time.
    static void GetDate(const NMEATimeRecord& time, int& day, int& month, int& year);
    // The two-letter talker by the systems of the fix's used satellites.
    static const char* SelectTalker(const NMEAEpochContext& context);

    // Sentence makers: one packet holding the sentence (GSA, GSV: every sentence of the epoch), or
    // null when no packet is free.
    CNMEAPacketOut* MakeGGA(const NMEAEpochContext& context, const NMEAPortOptions& options);
    CNMEAPacketOut* MakeGLL(const NMEAEpochContext& context, const NMEAPortOptions& options);
    CNMEAPacketOut* MakeVTG(const NMEAEpochContext& context, const NMEAPortOptions& options);
    CNMEAPacketOut* MakeGSV(const NMEAEpochContext& context, const NMEAPortOptions& options,
        const MeasurementRecord* measurement);
    CNMEAPacketOut* MakeGSA(const NMEAEpochContext& context, const NMEAPortOptions& options,
        const ConfigRecord* config);
    CNMEAPacketOut* MakeZDA(const NMEAEpochContext& context, const NMEAPortOptions& options);
    CNMEAPacketOut* MakeRMC(const NMEAEpochContext& context, const NMEAPortOptions& options);
    CNMEAPacketOut* MakeGST(const NMEAEpochContext& context, const NMEAPortOptions& options);
    CNMEAPacketOut* MakeALM(const AlmanacRecord& almanac);

private:
    bool TakesSentences(uint32_t port);
    // The leap seconds of the stored UTC parameters when they are marked valid; while none are
    // stored, those the time base holds.
    void TakeUTCOffset(const CReceiverState& state);
    void PrepareEpoch(CReceiverState& state, bool& gsvDue, uint32_t& fixTimeMs);
    uint32_t OutputPort(uint32_t port, CReceiverState& state, CZEMPOutputHandler* zemp, bool gsvDue);

    CCommInterface* m_Comm;
    CFileManager* m_Files;
    uint32_t m_PortCount;
    std::unique_ptr<CNMEAPacketOut[]> m_Pool;
    std::unique_ptr<NMEAPortOptions[]> m_Options;
    NMEAEpochContext m_Context;
    CRefusalLog m_Refusals;
    CSavedContents m_Saved; // the writes of "NMEAStreamOpt"
};

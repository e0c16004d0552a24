#pragma once
// The one road by which the running receiver sends commands to the GNSS module. The builders
// (called in the receiver control's thread) each write one module frame into a pooled out-packet
// and queue it; the thread "OLIXOutputHandler" sends the queued commands one at a time, waits for
// the response each one expects, sends it again on silence or refusal, and after the fifth
// unanswered send posts a fatal error packet to the receive queue, on which the receiver control
// resets the receiver.
//
// A command's sends are 200, 400, 600, 800 and 1000 ms apart (named interval "ModuleResponseStep"
// is the 200). Time is the platform's steady clock; the interval "ModuleResponseSlice" caps one
// sleep of a wait, so that a test moving a manual clock is seen moving.
#include "Host/OLIXSvc/comms/CorrectionsRoom.h"
#include "Host/OLIXSvc/core/RecordQueue.h"
#include "Host/OLIXSvc/core/ThreadedClass.h"
#include "Host/OLIXSvc/receiver/OLIXPacketOutPool.h"
#include "Host/OLIXSvc/receiver/OLIXResponseRecord.h"

#include <atomic>
#include <cstdint>

class CCommInterface;
class CPacket;
class COLIXPacketBase;
class CAlmanacHealthPacket;
class CAlmanacPacket;
class CAntennaConfigPacket;
class CConfigPacket;
class CDGPSConfigPacket;
class CFeatureConfigPacket;
class CFixPacket;
class CIonoPacket;
class CSVMaskPacket;
class CUTCPacket;

class COLIXOutputHandler final : public CThreadedClass, public CCorrectionsRoom {
public:
    static constexpr int kQueueCapacity = 32;
    // Sends of one command at most; the waits after them grow by one step each.
    static constexpr uint32_t kSends = 5;

    // Starts the thread, which runs once the run-mode host sets the go flag, and is the room of the
    // corrections that the ports read until it goes.
    explicit COLIXOutputHandler(CCommInterface& comm);
    ~COLIXOutputHandler() override;

    // Queues a finished command with the one reference its builder took; a full queue drops it.
    // True when it was queued.
    bool SendPacket(OLIXPacketOut* packet);
    // Whether a queued command still waits for a response with this packet id.
    bool IsResponsePending(uint32_t packetId);
    // The same, but only an answer to the command (or its end) counts, not a packet of that id that
    // the module sends on its own: a request walk that asks again only when this is false never has
    // more than one of its requests queued.
    bool IsResponseUnanswered(uint32_t packetId);
    // Called for every packet from the module port before it is stored: matches it against the
    // command being sent and counts it off its id. True when the packet may be taken as current;
    // false while more responses of its id are awaited, or when it refused the command being sent.
    bool CheckResponse(CPacket& packet);
    // Drops every expectation (ending a wait at once) and wakes the thread so that it ends.
    uint32_t RequestStop() override;
    void Run() override;

    // Builders. `port` is stored as the command's destination (the callers give the module port).
    void SendUTC(uint32_t port, CUTCPacket& stored);
    void SendIono(uint32_t port, CIonoPacket& stored);
    // This one and the two requests below answer whether the command was queued.
    bool SendAlmanac(uint32_t port, CAlmanacPacket& stored);
    void SendAlmanacHealth(uint32_t port, CAlmanacHealthPacket& stored);
    // Sub-ID 1 sends the full form, 2 the mini form, any other an empty payload. The reason is
    // written into the stored packet first, which keeps it; so for the three below.
    void SendConfig(uint32_t port, CConfigPacket& stored, uint32_t reason, uint8_t subId);
    void SendDGPSConfig(uint32_t port, CDGPSConfigPacket& stored, uint32_t reason);
    void SendFeatureConfig(uint32_t port, CFeatureConfigPacket& stored, uint32_t reason);
    void SendAntennaConfig(uint32_t port, CAntennaConfigPacket& stored, uint32_t reason);
    void SendSVMask(uint32_t port, CSVMaskPacket& stored);
    // `use` 0 withdraws the altitude (the caller passes both values 0).
    void SendAltitudeAiding(uint32_t port, float altitude, float weight, uint8_t use);
    // Not 0: the start-up data download begins; 0: start-up is complete.
    void SendStartupMode(uint32_t port, uint32_t downloading);
    void SendForceTrackCommand(uint32_t port, uint8_t channel, uint8_t satellite, uint8_t system, uint8_t fdmaSlot);
    void SendDiagConfig(uint32_t port, uint8_t enable, uint8_t level, uint32_t mask);
    // The measurement interval comes from OLIX_MEAS_RATE; `lastFix` (may be null) adds its position.
    void SendAidingData(uint32_t port, uint16_t gpsWeek, uint32_t timeOfWeekMs, int16_t utcOffset,
        const CFixPacket* lastFix);
    // Correction bytes as a client port gave them, to the module port. A block larger than one
    // module frame carries goes out as several commands, in order; what finds the corrections' share
    // of the out-packets taken is dropped.
    void SendCorrectionData(const uint8_t* bytes, uint32_t count);
    // Whether the corrections' share of the out-packets has room for one more block of the largest
    // size beside the blocks already framed and not yet forwarded: while it has not, corrections
    // ports hold their bytes, so a late sender loses none of them. After the interval
    // "CorrectionsRoomBound" without room it answers yes all the same, and what then finds no
    // out-packet is dropped and logged.
    bool TakesCorrections() override;
    // Almanac or ephemeris of one satellite; the sub-ID is the module system code of the index.
    bool RequestAlmanac(uint32_t port, uint8_t satellite, uint8_t systemIndex);
    bool RequestNav(uint32_t port, uint8_t satellite, uint8_t systemIndex);
    // These two, and SendRequest, send nothing while a response of their kind is awaited.
    void RequestConfig(uint32_t port, uint32_t reason);
    void RequestDGPSConfig(uint32_t port, uint32_t reason);
    void SendResetCommand(uint32_t port);
    void SendCommand211(uint32_t port);
    // A command of that id with sub-ID 0 and no payload.
    void SendRequest(uint32_t port, uint8_t id);

private:
    enum class Ending { eAnswered, eWithdrawn, eFailed };

    Ending SendUntilAnswered(OLIXPacketOut& packet);
    bool ArmExpectedResponse(OLIXPacketOut& packet);
    void Send(OLIXPacketOut& packet, uint32_t sendsBefore);
    // The outcome of the armed command, or none when the steady clock reached `deadline` (ns) first.
    // Corrections queued meanwhile go out as they come (SendWaitingCorrections).
    OLIXCommandOutcome AwaitResponse(uint64_t deadline);
    // Sends the queued corrections, in their order, also past commands queued before them. They
    // await no answer and are a stream of their own, so they need not wait behind another command's
    // answer (the start-up queues a run of commands and waits for each answer): a base station's
    // burst then holds few out-packets.
    void SendWaitingCorrections();
    void ReportFailure();

    // A free out-packet with the frame of `id`/`subId` begun, or null (logged).
    OLIXPacketOut* BeginCommand(uint32_t port, uint8_t id, uint8_t subId,
        OLIXPacketOutPool::Taker taker = OLIXPacketOutPool::Taker::eCommand);
    // Ends the frame and queues it; a payload that was not written or does not fit is dropped
    // (logged). True when it was queued.
    bool FinishCommand(OLIXPacketOut& packet, bool payloadWritten);
    // Finishes a command whose payload is a stored packet's record, laid out as under `layoutSubId`.
    bool FinishWithRecord(OLIXPacketOut& packet, COLIXPacketBase& stored, uint32_t layoutSubId);
    void SendPayloadless(uint32_t port, uint8_t id);
    bool RequestSatellite(uint32_t port, uint8_t id, uint8_t satellite, uint8_t systemIndex);
    void RequestWithReason(uint32_t port, uint8_t id, uint8_t subId, uint32_t reason);

    CCommInterface& m_comm;
    OLIXPacketOutPool m_pool;
    uint32_t m_modulePort;
    CRecordQueue<OLIXPacketOut*, kQueueCapacity> m_outQueue{nullptr};
    OLIXResponseRecord m_responses;
    bool m_droppingCorrections = false; // the builders' thread: the last correction found no packet
    std::atomic<uint64_t> m_noCorrectionsRoomSince{0}; // steady ns; 0 while there is room
};

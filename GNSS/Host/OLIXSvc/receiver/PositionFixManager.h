#pragma once
// Gathers the fixes of one epoch in its own thread, "PositionFixManager", selects the one the
// service publishes (the module's own fix or the OVARA fix, by the selection mode), and posts it, or
// an empty fix when there is none, as a fix packet to the communication manager's receive queue.
//
// Epochs follow the module's measurement interval (OLIX_MEAS_RATE, read at construction): an open
// epoch whose expected fixes do not all come is selected 1.5 intervals after the previous selection
// (after its own opening, when epochs the module missed left that selection further behind), and a
// source that has sent nothing for kSilentEpochs epochs is not waited for until it sends again, so a
// module without an RTK solution has each fix published as it comes. A fix of the
// module's next epoch closes the open one, which can get no more fixes of its own. While no epoch
// is open (the module sends no fix) the empty epochs stay a second apart, so a module fix that is
// merely late never has an empty epoch published before it.
#include "Host/OLIXSvc/core/RecordQueue.h"
#include "Host/OLIXSvc/core/ThreadedClass.h"
#include "Host/OLIXSvc/receiver/FixSink.h"
#include "Host/OLIXSvc/receiver/PositionFixPacket.h"
#include "Host/OLIXSvc/receiver/PositionPerturbation.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

class CCommInterface;

class CPositionFixManager final : public CFixSink, public CThreadedClass {
public:
    static constexpr int kQueueCapacity = 10;
    static constexpr size_t kPacketCount = 10;
    static constexpr uint32_t kSilentEpochs = 3;

    // The thread starts at once and waits for the go flag; `perturbationSeed` starts the random
    // sequence of the perturbation (the service passes the tick count).
    CPositionFixManager(CCommInterface& consumer, uint32_t perturbationSeed);
    ~CPositionFixManager() override;

    bool PutFix(const PositionFix& fix) override;
    bool ExpectSource(uint32_t source) override;
    bool IgnoreSource(uint32_t source) override;
    bool SetCorrectionInfo(const CorrectionInfo& info) override;
    CorrectionInfo GetCorrectionInfo();
    uint32_t RequestStop() override;
    bool Stop(bool requestStop) override;

    // Metres between two positions (latitude and longitude in radians), on a sphere of the
    // equatorial radius.
    static double FixDistance(double latitudeA, double longitudeA, double latitudeB, double longitudeB);

protected:
    void Run() override;

private:
    using FixQueue = CRecordQueue<PositionFix, kQueueCapacity>;
    static constexpr size_t kSourceCount = 3;

    // The derived state of one selection: which sources may be published, and their error figures.
    struct Choice;

    // "OVARA", "OLIX " or "UNKNOWN", as the log lines name a source.
    static const char* SourceName(uint32_t source);
    // How long the fix queue may be waited for before the time-out of the epoch is due.
    uint32_t QueueWaitMs(double selectionTime) const;
    // The epoch interval in force: the measurement interval while an epoch is open, else a second.
    double Interval() const;
    // Whether `fix` is the primary source's fix of an epoch after the open one.
    bool OpensLaterEpoch(const PositionFix& fix) const;
    // Opens an epoch or stores a candidate; sets the selection time when it is unset.
    void TakeFix(PositionFix& fix, double& selectionTime);
    // Discards candidates of another epoch; true when every expected source that is not silent has one.
    bool EpochComplete();
    // Moves the selection time on, selects and publishes the epoch's fix, and closes the epoch.
    void CloseEpoch(double& selectionTime, bool timedOut);
    // Counts the epoch against each expected source that sent nothing for it.
    void CountMissedEpochs();
    void SelectFix();
    Choice Classify(uint32_t mode);
    void PrepareOvara(bool correctionFlag);
    void Publish(CPositionFixPacket& packet, const Choice& choice);
    CPositionFixPacket* TakeFreePacket();

    CCommInterface& m_consumer;
    const double m_epochInterval; // s
    std::array<CPositionFixPacket, kPacketCount> m_packets;
    FixQueue m_fixes;
    std::array<std::atomic<uint8_t>, kSourceCount> m_expected{};
    double m_epochTime = 0.0;
    uint8_t m_epochOpen = 0;
    std::array<PositionFix, kSourceCount> m_candidates;
    std::array<uint32_t, kSourceCount> m_missedEpochs{}; // in a row; this thread's own
    std::mutex m_settingsLock; // guards the three settings below
    uint32_t m_mode = 0;
    uint32_t m_wordB = 0xFFFFFFFFu;
    uint8_t m_correctionFlag = 0;
    CPositionPerturbation m_perturbation;
    uint32_t m_lastChoice = eFixSourceNone;
};

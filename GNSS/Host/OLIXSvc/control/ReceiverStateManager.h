#pragma once
// The one consumer of the receive queue while the receiver runs in host mode. Its thread
// "ReceiverStateManager" takes every packet the ports and the fix manager queue, keeps the module's
// packets in the receiver state, takes the module through its start-up sequence (`CModuleStartup`,
// which it owns), logs the module's diagnostics, forwards corrections, publishes each selected fix
// to the output handlers, the LED and the last known position, feeds the ".dat" loggers and writes
// again the output options whose last write was lost.
// Everything it owns runs in that thread; other threads reach it only through the receive queue
// and the requests below, which the thread carries out itself.
#include "Host/OLIXSvc/boot/HostMonitorManager.h"
#include "Host/OLIXSvc/comms/BreakManager.h"
#include "Host/OLIXSvc/control/ClientCommands.h"
#include "Host/OLIXSvc/control/DeferredRequests.h"
#include "Host/OLIXSvc/control/ModuleStartup.h"
#include "Host/OLIXSvc/core/RefusalLog.h"
#include "Host/OLIXSvc/core/ThreadedClass.h"
#include "Host/OLIXSvc/output/NMEAOutputHandler.h"
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"
#include "Host/OLIXSvc/receiver/BaroAltimeter.h"
#include "Host/OLIXSvc/receiver/OLIXOutputHandler.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CCommInterface;
class CCorrectionSink;
class CDatLogger;
class CFileManager;
class CHostManager;
class CPacket;
class CPositionFixManager;
class CPositionFixPacket;
class CReceiverState;
class CZEMPPacket;

class CReceiverStateManager final : public CThreadedClass {
public:
    static constexpr uint32_t kReceiveWaitMs = 1000;

    // The thread is created at once and waits for the go flag. The receiver state and both
    // ".dat" loggers made by `files` (required); `host` is the platform manager unless a test gives another.
    CReceiverStateManager(CCommInterface* comm, CCorrectionSink* forwarder, CPositionFixManager* fixes,
        CFileManager* files, CHostManager* host = nullptr);
    ~CReceiverStateManager() override;

    // Stops the command sender, then sets the stop flag and wakes the thread; 1.
    uint32_t RequestStop() override;
    // Ends the command sender's thread and its own; then saves the last FullFix, releases every
    // stored packet and writes again the output options whose last write was lost. True when both
    // threads ended by themselves.
    bool Stop(bool requestStop) override;
    void Run() override;

    // Asked from another thread: the manager's thread resets the receiver, or clears the stored
    // state, at its next pass.
    void RequestReset(bool clearState);
    void RequestClearStoredState();
    void ToggleTrace() { m_trace = m_trace ? 0 : 1; }

    uint32_t OpenDatLog(const char* folder, const char* name);
    // Hands the stored ephemerides and ionosphere to the correction link; in the manager's thread.
    void ReplayStoredPackets();

    uint32_t HostState() const { return m_startup.HostState(); }
    COLIXOutputHandler& CommandSender() { return m_sender; }
    // What clients sent and were refused; the thread logs the counts of the bursts that end.
    CRefusalLog& Refusals() { return m_refusals; }

    // A client's request carried out and answered, as the thread does with each one it takes once
    // the receiver runs; and the receiver's memory it reads. Only in the manager's thread, or while
    // that thread still waits for the go flag.
    void HandleZEMPPacket(CZEMPPacket& request);
    CReceiverState& State() { return *m_state; }

private:
    // The thread's own work, in the manager's thread.
    void Dispatch(CPacket& packet);
    void TakeRequests();
    void OnReceiveTimeout();
    void HandleModulePacket(COLIXPacketBase& packet);
    void InitOnFirstPacket();
    void HandleOLIXPacket(COLIXPacketBase& packet);
    void DeferOrHandleZEMP(CZEMPPacket& request);
    void ReplayOneDeferred();
    void HandleFix(CPositionFixPacket& fix);
    void FeedDatLoggers(CPacket& packet);
    void LogModulePacket(const COLIXPacketBase& packet) const;
    void ResetReceiver(bool clearState);
    void ClearStoredState();
    void SaveAndReleaseStore();
    uint32_t QueueOlixFix();
    uint32_t QueueRtkFix();
    void QueueNoFix();
    void TakeLastCorrection(const COLIXPacketBase& packet);
    void UpdateTrackingStatus(const COLIXPacketBase& measurement);

    // Altitude aiding (AltitudeAiding.cpp).
    void HandleBarometer(const COLIXPacketBase& packet);
    void UpdateAltimeter(COLIXPacketBase* fullFix);
    void TakeFixQuality(const COLIXPacketBase& fullFix);

    // The facts a port status reply gives.
    PortStatusFacts StatusFacts() const;

    // Diagnostics (ModuleDiagnostics.cpp).
    void DumpErrorPacket(const COLIXPacketBase& packet);
    void FatalErrorReset();
    void WritePerformanceReport(const COLIXPacketBase& packet);

    CCommInterface* m_comm;
    CCorrectionSink* m_forwarder;
    CPositionFixManager* m_fixes;
    CHostManager& m_host;
    std::unique_ptr<CReceiverState> m_state;
    COLIXOutputHandler m_sender;
    CZEMPOutputHandler m_zemp;
    CNMEAOutputHandler m_nmea;
    CBaroAltimeter m_altimeter;
    CBreakManager m_break;
    CRefusalLog m_refusals; // what clients asked and were refused
    CHostMonitorManager m_hostMonitor;
    uint8_t m_aidingActive = 0; // the module was given the calibrated height
    CFileManager* m_files;
    CDatLogger* m_autoDatLog = nullptr;
    CDatLogger* m_clientDatLog = nullptr;
    CClientCommands m_commands;
    CModuleStartup m_startup;
    uint8_t m_firstPacketDone = 0;
    CDeferredRequests m_deferred;
    std::atomic<uint8_t> m_trace{1};
    // Requests of other threads, carried out by the manager's thread (bits of Request).
    std::atomic<uint32_t> m_requests{0};
};

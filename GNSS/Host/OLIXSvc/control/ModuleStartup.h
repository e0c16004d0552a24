#pragma once
// The module's start-up sequence, run by the receiver state manager on every packet from the module
// port until the receiver runs. It downloads the last position, time and configuration, makes sure
// the module has ionosphere, UTC and almanac-health data, asks for every satellite's almanac
// (sending saved ones the module lacks) and ephemeris, one request per module packet, and then
// announces the receiver. It works only in the manager's thread; its state may be read from any.
#include <atomic>
#include <cstdint>
#include <functional>

class CCommInterface;
class CCorrectionSink;
class CHostManager;
class COLIXOutputHandler;
class COLIXPacketBase;
class CPositionFixManager;
class CReceiverState;
class CZEMPOutputHandler;

// The start-up state of the module (7 is never entered).
enum HostStateGNSS : uint32_t {
    eREQUEST_PLATFORM = 0,
    eREQUESTED_CFG = 1,
    eREQUESTED_IONO = 2,
    eREQUESTED_ALH = 3,
    eREQUEST_ALM = 4,
    eREQUESTED_ALM = 5,
    eREQUEST_NAV = 6,
    eREQUESTED_UTC = 8,
    eSTARTUP_COMPLETE = 9,
    eRUNNING = 10,
};

class CModuleStartup {
public:
    // The parts are the manager's own; `forwarder` and `fixes` may be null. `dropDeferred` empties
    // the manager's queue of client requests waiting for the running state, as the download begins.
    CModuleStartup(CReceiverState& state, COLIXOutputHandler& sender, CCommInterface& comm, CHostManager& host,
        CZEMPOutputHandler& zemp, CCorrectionSink* forwarder, CPositionFixManager* fixes,
        std::function<void()> dropDeferred);
    CModuleStartup(const CModuleStartup&) = delete;
    CModuleStartup& operator=(const CModuleStartup&) = delete;

    // One step for a packet from the module port; true when the packet may be stored (the command
    // sender's verdict on it).
    bool StartupStateMachine(COLIXPacketBase& packet);
    // Back to waiting for the module's platform packet, as after a receiver reset.
    void Restart() { m_HostState_GNSS = eREQUEST_PLATFORM; }

    uint32_t HostState() const { return m_HostState_GNSS.load(); }
    bool Running() const { return HostState() == eRUNNING; }

    // Advances the satellite cursor; true when the walk passed the last system.
    bool GetNextSV(uint8_t& system, uint8_t& satellite);

private:
    void SetHostState(HostStateGNSS state);
    void DownloadStartupData(uint32_t port);
    void SendConfiguration(uint32_t port);
    void SendDGPSConfiguration(uint32_t port);
    void SendFeatureConfiguration(uint32_t port);
    void SendAntennaConfiguration(uint32_t port);
    void SendSatelliteMasks(uint32_t port);
    void SendSavedIfMissing(COLIXPacketBase& packet, uint32_t port, uint32_t state);
    void SendSavedAlmanac(uint32_t port);
    void RequestNextAlmanac(uint32_t port);
    void RequestNextNav(uint32_t port);
    void FinishStartup(uint32_t port);
    bool SystemSupported(uint32_t system) const;

    CReceiverState& m_state;
    COLIXOutputHandler& m_sender;
    CCommInterface& m_comm;
    CHostManager& m_host;
    CZEMPOutputHandler& m_zemp;
    CCorrectionSink* m_forwarder;
    CPositionFixManager* m_fixes;
    std::function<void()> m_dropDeferred;
    std::atomic<uint32_t> m_HostState_GNSS{eREQUEST_PLATFORM};
    uint8_t m_cursorSystem = 0;
    uint8_t m_cursorSatellite = 0;
};

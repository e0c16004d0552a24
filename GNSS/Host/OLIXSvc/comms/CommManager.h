#pragma once
// The owner of every port of the service: the module's data port, its boot port and the client
// ports. It keeps each port's configured settings (from the port configuration and "CommsPortOpt")
// beside the current ones of its endpoint, opens and closes ports, runs them in one of three modes
// (off, host, passthrough), and is the one road by which packets are received, posted and sent.
// Its own thread opens the ports marked for lazy opening and writes again "CommsPortOpt" when its
// last write was lost.
#include "Host/OLIXSvc/comms/CommEndpoint.h"
#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/core/SavedContents.h"
#include "Host/OLIXSvc/core/ThreadedClass.h"
#include "Platform/Handle.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>

class CFileManager;

enum CommMode : uint32_t {
    eCommOff = 0,
    eCommHost = 1,
    eCommPassthrough = 2,
};

class CCommManager : public CCommInterface, public CThreadedClass {
public:
    // `configuration`: the port configuration's entries in index order (at most 8). `fileManager`
    // keeps "CommsPortOpt" (null: no options file). `factory` makes the port endpoints.
    CCommManager(CFileManager* fileManager, std::span<const PortEntry> configuration, CommEndpointFactory factory);
    // The service's manager: the port configuration's entries and the platform's endpoints.
    explicit CCommManager(CFileManager* fileManager);
    ~CCommManager() override;

    bool GetPacket(CPacket*& packet, uint32_t waitMs) override;
    bool AddPacket(CPacket* packet) override;
    void SendPacket(OLIXPacketOut* packet, uint32_t port) override;
    void SendSharedCopy(OLIXPacketOut* packet, uint32_t port) override;
    void SendAnswer(OLIXPacketOut* packet, uint32_t port) override;
    bool SavePortOptions() override;
    bool LoadPortOptions() override;
    bool GetPortSettings(uint32_t port, CommPortSettings& settings) override;
    bool SetPortSettings(uint32_t port, const CommPortSettings& settings) override;
    uint32_t GetPortType(uint32_t port) override;
    uint32_t GetInputProtocol(uint32_t port) override;
    uint32_t GetOutputProtocol(uint32_t port) override;
    bool SetInputProtocol(uint32_t port, uint32_t protocol) override;
    bool SetOutputProtocol(uint32_t port, uint32_t protocol) override;
    bool GetPortFlag20(uint32_t port) override;
    // Also true for the module and boot ports: no client may reconfigure the module link.
    bool GetPortFlag40(uint32_t port) override;
    bool IsValidPort(uint32_t port) override { return port < m_portCount; }
    bool GetPortFlag200(uint32_t port) override;
    void SaveTemporarySettings(uint32_t port, const CommPortSettings& settings, uint32_t inputProtocol,
        uint32_t outputProtocol) override;
    bool HasTemporarySettings(uint32_t port) override;
    bool RestoreTemporarySettings(uint32_t port) override;
    CPacketManager& GetPacketManager() override { return m_packetManager; }
    PortStatistics GetPortStatistics(uint32_t port) override;
    CPort* GetAuxPort() override;
    bool ClosePort(uint32_t port) override;
    bool OpenPort(uint32_t port) override;
    bool GetDeviceName(uint32_t port, char* buffer, size_t size) override;
    void ResetParser(uint32_t port) override;
    void DropQueuedOutput(uint32_t port) override;
    void SetPortQuiet(uint32_t port, bool quiet) override;
    bool GetPortQuiet(uint32_t port) override;

    // Off, host or passthrough; with `lazyOnly` only the ports opened lazily take part. Returns 1.
    uint32_t SetMode(uint32_t mode, bool lazyOnly);
    uint32_t GetMode() const { return m_mode; }
    // Opens every client port that is not lazy (all are tried), then wakes the lazy opener.
    bool OpenRemainingPorts();
    // Cancels the lazy opening (a pass under way finishes first) and closes every client port in
    // index order, up to the first failure; false when a close failed.
    bool CloseClientPorts();
    // Opens the module port with its configured settings, or the boot port at 115200 without parity.
    bool OpenOLIXPort();
    bool OpenBootPort();
    // The configured settings of a port (what host mode gives it and the option file keeps), as they
    // are now.
    PortEntry Configured(uint32_t port);
    CCommEndpoint& Endpoint(uint32_t port) { return *m_endpoints[port]; }

    void Run() override;

private:
    struct TemporarySettings {
        CommPortSettings serial;
        uint32_t inputProtocol = 0;
        uint32_t outputProtocol = 0;
        uint32_t port = kNoPort;
    };

    void Send(OLIXPacketOut* packet, uint32_t port, OutputClass output);
    bool TakesPart(uint32_t port, bool lazyOnly) const;
    bool Saved(const PortEntry& entry) const;
    void CopyConfiguration();
    // Gives every port that takes part `protocol` for input and output (kConfiguredProtocols: the
    // port's configured ones).
    static constexpr uint32_t kConfiguredProtocols = 0xFFFFFFFFu;
    void SetProtocols(bool lazyOnly, uint32_t protocol);
    // Attaches the port's reader again (with `mirror`) and gives it `protocol`.
    void Reattach(uint32_t port, CPort* mirror, uint32_t protocol, CPacketManager* packetManager);
    void MirrorModulePort();
    void CrossConnect();
    // Closes an endpoint, first taking it away from any reader that mirrors to it.
    bool CloseEndpoint(uint32_t port);
    bool OpenEndpoint(uint32_t port);
    bool OpenModuleEndpoint(uint32_t port, const CommPortSettings& settings, const char* logFormat);
    // One try at the lazy ports; returns how long to wait before the next.
    uint32_t LazyOpenPass();
    // Looks after a lost write of the options (CSavedContents::RetryLostWrite); returns how long to
    // wait before looking again.
    uint32_t RetryLostOptions();

    // Made before the endpoints and gone after them: their readers feed it.
    CPacketManager m_packetManager;

    // The two locks: m_controlLock is taken first and m_endpointLock inside it, never the other way.
    //
    // Mode changes, opening and closing, settings and protocol changes, the option file and the
    // lazy opener's passes take turns under the control lock. It guards the entries and the
    // lazy-opening state below; the ports' flags never change after construction.
    std::recursive_mutex m_controlLock;
    PortEntry m_tableEntries[kPortCount];      // as the port configuration gives them
    PortEntry m_configuredEntries[kPortCount]; // what host mode gives a port: the table with the saved options
    TemporarySettings m_temporary;
    // Lazy ports are wanted open: from OpenRemainingPorts until the opener has opened them, given up,
    // or CloseClientPorts cancelled them; with the tries left.
    bool m_lazyOpening = false;
    int32_t m_lazyAttemptsLeft = 0;

    // Each endpoint's current settings, port object and reader: readers of them (senders, the
    // getters) share the endpoint lock; a change takes it alone.
    std::shared_mutex m_endpointLock;
    std::unique_ptr<CCommEndpoint> m_endpoints[kPortCount];

    plat::Handle m_lazyOpenEvent; // wakes the lazy opener: a request, a cancel or the stop
    plat::Handle m_optionsEvent;  // wakes the thread to look after a write of the options just queued
    std::atomic<uint32_t> m_mode{eCommOff};
    CFileManager* m_fileManager;
    CSavedContents m_savedOptions; // the writes of "CommsPortOpt"; under m_controlLock
};

#pragma once
// The receiver-control chain as the run-mode host builds it (fix manager, correction forwarder, file
// manager, receiver state manager) over the real communication manager, with a scripted module on
// the module port, a recording platform manager and a communication manager that records the ZEMP
// reports sent to clients.
#include "ChainHelpers.h"
#include "RecordingHost.h"
#include "ScriptedModule.h"

#include "Host/OLIXSvc/comms/CommManager.h"
#include "Host/OLIXSvc/control/CorrectionForwarder.h"
#include "Host/OLIXSvc/control/ReceiverStateManagerWrapper.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/comms/tests/LogLines.h"
#include "Host/OLIXSvc/receiver/PositionFixManager.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace controltest {

// A client port index that reads with protocol detection; no such port is opened.
constexpr uint32_t kDetectPort = 40;
// The port stamped on packets a test hands the receive queue as a client port's.
constexpr uint32_t kClientPort = 41;

// The communication manager as the chain sees it, recording the ZEMP reports sent to clients and
// playing one client port that detects its protocol; everything else goes to the real one.
class RecordingComm final : public CCommInterface {
public:
    struct Report {
        uint32_t port;
        std::vector<uint8_t> bytes;
        uint32_t hostState; // the receiver's start-up state when it was sent
    };

    explicit RecordingComm(CCommManager& ports);
    // The manager whose start-up state each report notes; set before its thread goes.
    void Watch(CReceiverStateManager* manager) { m_manager = manager; }
    std::vector<Report> Reports();
    std::vector<std::pair<uint32_t, uint32_t>> OutputProtocolChanges();

    void SendPacket(OLIXPacketOut* packet, uint32_t port) override;
    void SendSharedCopy(OLIXPacketOut* packet, uint32_t port) override;
    void SendAnswer(OLIXPacketOut* packet, uint32_t port) override;
    uint32_t GetInputProtocol(uint32_t port) override;
    bool SetOutputProtocol(uint32_t port, uint32_t protocol) override;

    bool GetPacket(CPacket*& packet, uint32_t waitMs) override { return m_ports.GetPacket(packet, waitMs); }
    bool AddPacket(CPacket* packet) override { return m_ports.AddPacket(packet); }
    bool SavePortOptions() override { return m_ports.SavePortOptions(); }
    bool LoadPortOptions() override { return m_ports.LoadPortOptions(); }
    bool GetPortSettings(uint32_t port, CommPortSettings& s) override { return m_ports.GetPortSettings(port, s); }
    bool SetPortSettings(uint32_t port, const CommPortSettings& s) override { return m_ports.SetPortSettings(port, s); }
    uint32_t GetPortType(uint32_t port) override { return m_ports.GetPortType(port); }
    uint32_t GetOutputProtocol(uint32_t port) override { return m_ports.GetOutputProtocol(port); }
    bool SetInputProtocol(uint32_t port, uint32_t protocol) override { return m_ports.SetInputProtocol(port, protocol); }
    bool GetPortFlag20(uint32_t port) override { return m_ports.GetPortFlag20(port); }
    bool GetPortFlag40(uint32_t port) override { return m_ports.GetPortFlag40(port); }
    bool IsValidPort(uint32_t port) override { return m_ports.IsValidPort(port); }
    bool GetPortFlag200(uint32_t port) override { return m_ports.GetPortFlag200(port); }
    void SaveTemporarySettings(uint32_t port, const CommPortSettings& s, uint32_t in, uint32_t out) override
    {
        m_ports.SaveTemporarySettings(port, s, in, out);
    }
    bool HasTemporarySettings(uint32_t port) override { return m_ports.HasTemporarySettings(port); }
    bool RestoreTemporarySettings(uint32_t port) override { return m_ports.RestoreTemporarySettings(port); }
    CPacketManager& GetPacketManager() override { return m_ports.GetPacketManager(); }
    PortStatistics GetPortStatistics(uint32_t port) override { return m_ports.GetPortStatistics(port); }
    CPort* GetAuxPort() override { return m_ports.GetAuxPort(); }
    bool ClosePort(uint32_t port) override { return m_ports.ClosePort(port); }
    bool OpenPort(uint32_t port) override { return m_ports.OpenPort(port); }
    bool GetDeviceName(uint32_t port, char* buffer, size_t size) override { return m_ports.GetDeviceName(port, buffer, size); }
    void ResetParser(uint32_t port) override { m_ports.ResetParser(port); }
    void DropQueuedOutput(uint32_t port) override { m_ports.DropQueuedOutput(port); }
    void SetPortQuiet(uint32_t port, bool quiet) override { m_ports.SetPortQuiet(port, quiet); }
    bool GetPortQuiet(uint32_t port) override { return m_ports.GetPortQuiet(port); }

private:
    void Record(const OLIXPacketOut* packet, uint32_t port);

    CCommManager& m_ports;
    std::atomic<CReceiverStateManager*> m_manager{nullptr};
    std::mutex m_lock;
    std::vector<Report> m_reports;
    std::vector<std::pair<uint32_t, uint32_t>> m_protocolChanges;
};

class ChainFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds and lets go the chain; the module stays silent until the test makes it speak.
    void StartChain();
    // Stops the chain as the host's exit does: the threads end, then the files close.
    void StopChain();

    CReceiverStateManager& Manager() { return m_chain->wrapper.GetManager(); }
    uint32_t HostState() { return Manager().HostState(); }
    // Hands a packet to the receive queue as a port would.
    void Inject(CPacket& packet);
    // Makes the module speak once, which starts the start-up sequence; then waits for the running
    // state.
    bool RunStartup();
    bool WaitRunning();
    // A free module packet of the pool, stamped as a client port's.
    template <class T>
    T* Take(uint32_t id, uint32_t subId)
    {
        T* packet = dynamic_cast<T*>(comm->GetPacketManager().OLIXPool().GetFreePacket(id, subId));
        EXPECT_NE(packet, nullptr);
        packet->SetSourcePort(kClientPort);
        return packet;
    }
    static std::string DescriptionOf(const CPacket& packet);
    // Waits until the manager has handled everything queued before: packets are handled in order,
    // and a debug string is always logged.
    bool Settle();

    olixtest::TempDataRoot root;
    ::LogCapture log;
    RecordingHost host;
    std::unique_ptr<ScriptedModule> module;
    std::unique_ptr<CCommManager> ports;
    std::unique_ptr<RecordingComm> comm;

private:
    struct Chain {
        Chain(RecordingComm& comm, RecordingHost& host);
        CPositionFixManager fixes;
        CCorrectionForwarder forwarder;
        CFileManager files;
        CReceiverStateManagerWrapper wrapper;
    };
    std::unique_ptr<Chain> m_chain;
};

} // namespace controltest

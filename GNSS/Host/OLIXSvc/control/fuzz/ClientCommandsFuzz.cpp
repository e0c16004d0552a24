// Any bytes as a client's ZEMP request, carried out by the receiver state manager as its thread does
// once the receiver runs, with a stored configuration: one control byte (bit 0 the newer framing,
// bits 1 to 4 the source port, of which 8 to 15 name no port), two id bytes (the newer framing's
// 16-bit id, or the classic first id byte and the first data byte), then the data. The manager's
// thread never goes: the fuzzer's thread stands in for it. Files land in a data root of the run's own.
#include "Host/OLIXSvc/comms/PacketManager.h"
#include "Host/OLIXSvc/comms/fuzz/FuzzRequest.h"
#include "Host/OLIXSvc/control/ReceiverStateManager.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "RecordingHost.h"
#include "support/FuzzDataRoot.h"
#include "support/SilentComm.h"

#include <cstdlib>
#include <memory>

namespace {

constexpr uint32_t kPorts = 8;
constexpr uint32_t kModulePort = 7;

// Ports that take every answer and module command and give its reference back, and a packet manager
// whose pools the wrapped corrections and the stored packets come from.
class FuzzPorts final : public olixtest::SilentComm {
public:
    FuzzPorts()
    {
        m_portCount = kPorts;
        m_modulePort = kModulePort;
    }
    void SendPacket(OLIXPacketOut* packet, uint32_t) override { packet->References().Release(); }
    bool IsValidPort(uint32_t port) override { return port < kPorts; }
    bool GetPortSettings(uint32_t, CommPortSettings& settings) override { return settings = {}, true; }
    bool SetPortSettings(uint32_t, const CommPortSettings&) override { return true; }
    bool SetInputProtocol(uint32_t, uint32_t) override { return true; }
    bool SetOutputProtocol(uint32_t, uint32_t) override { return true; }
    uint32_t GetOutputProtocol(uint32_t) override { return eProtocolZEMP; }
    uint32_t GetInputProtocol(uint32_t) override { return eProtocolZEMP; }
    CPacketManager& GetPacketManager() override { return m_packets; }

private:
    CPacketManager m_packets;
};

struct Receiver;
Receiver& TheReceiver();

struct Receiver {
    Receiver()
    {
        // The file writer may still be saving the state files a request changed as the process exits.
        olixfuzz::UseOwnDataRoot("olix-client-commands-fuzz-", [] { TheReceiver().files->CloseAll(); });
        files = std::make_unique<CFileManager>();
        manager = std::make_unique<CReceiverStateManager>(&ports, nullptr, nullptr, files.get(), &host);
    }
    // The configuration packets the client commands edit, stored again after a reset released them.
    void StoreConfiguration()
    {
        static constexpr std::pair<uint32_t, uint32_t> kConfigurations[] = {{19, 1}, {22, 0}, {23, 0}, {38, 0}};
        CReceiverState& state = manager->State();
        if (state.Stored(eStoredConfig))
            return;
        for (const auto& [id, subId] : kConfigurations) {
            if (COLIXPacketBase* packet = ports.GetPacketManager().OLIXPool().GetFreePacket(id, subId)) {
                state.StorePacket(*packet);
                packet->Release();
            }
        }
        if (!state.Stored(eStoredConfig))
            std::abort();
    }

    FuzzPorts ports;
    controltest::RecordingHost host;
    std::unique_ptr<CFileManager> files;
    std::unique_ptr<CReceiverStateManager> manager;
};

Receiver& TheReceiver()
{
    static Receiver* receiver = new Receiver; // kept for the process, as the other targets keep theirs
    return *receiver;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CZEMPPacket request;
    if (!olixfuzz::ParseFuzzRequest(data, size, request))
        return 0;
    Receiver& receiver = TheReceiver();
    receiver.StoreConfiguration();
    request.SetSourcePort((data[0] >> 1) & 15);
    receiver.manager->HandleZEMPPacket(request);
    return 0;
}

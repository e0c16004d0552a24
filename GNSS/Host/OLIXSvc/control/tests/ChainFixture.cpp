/*
 * Builds the receiver-control chain over the real communication manager and tears it down again.
 * RecordingComm sits between the chain and the ports: it forwards nearly every call unchanged,
 * copies each ZEMP packet sent along with the watched manager's start-up state, and plays the
 * detect port. SetUp prepares the module and the response interval. StartChain opens the ports
 * once per test, builds a fresh chain, watches its manager and lets the threads go. StopChain
 * undoes that in reverse, and TearDown then drops the ports and singletons. RunStartup and Settle
 * wait on the module's commands and on the log.
 */
#include "ChainFixture.h"

#include "Devices/BoardDriver.h"
#include "Host/OLIXSvc/comms/PortConfiguration.h"
#include "Host/OLIXSvc/core/ConfigManager.h"
#include "Host/OLIXSvc/module-protocol/PlatformPackets.h"
#include "Host/OLIXSvc/receiver/OLIXCommandId.h"
#include "Platform/Intervals.h"
#include "support/WaitFor.h"

#include <algorithm>

namespace controltest {

// Takes the real manager's port indexes, so the chain sees the same module, boot and partner ports
// through this wrapper.
RecordingComm::RecordingComm(CCommManager& ports) : m_ports(ports)
{
    m_modulePort = ports.GetModulePortIndex();
    m_bootPort = ports.GetBootPortIndex();
    m_port80 = ports.GetPortIndex80();
    m_partnerPort = ports.GetPortIndex2();
    m_port5 = ports.GetPortIndex5();
    // The played ports lie past the real ones; counting them lets the output handlers address them.
    m_portCount = std::max(ports.GetPortCount(), kClientPort + 1);
}

// Records, then forwards unchanged; all three send paths go through Record, so a ZEMP report is
// captured whichever path sends it.
void RecordingComm::SendPacket(OLIXPacketOut* packet, uint32_t port)
{
    Record(packet, port);
    m_ports.SendPacket(packet, port);
}

void RecordingComm::SendSharedCopy(OLIXPacketOut* packet, uint32_t port)
{
    Record(packet, port);
    m_ports.SendSharedCopy(packet, port);
}

void RecordingComm::SendAnswer(OLIXPacketOut* packet, uint32_t port)
{
    Record(packet, port);
    m_ports.SendAnswer(packet, port);
}

// Only ZEMP packets are kept, and a null packet is skipped. The manager pointer is read atomically
// outside the lock. The state is 0 before Watch and after StopChain clears it.
void RecordingComm::Record(const OLIXPacketOut* packet, uint32_t port)
{
    if (packet && packet->GetKind() == eKindZEMP) {
        CReceiverStateManager* manager = m_manager.load();
        std::lock_guard<std::mutex> guard(m_lock);
        m_reports.push_back({port, std::vector<uint8_t>(packet->GetData(), packet->GetData() + packet->GetLength()),
            manager ? manager->HostState() : 0u});
    }
}

// The detect port is never opened, so the real manager is not asked about it: it always reads as
// detecting.
uint32_t RecordingComm::GetInputProtocol(uint32_t port)
{
    return port == kDetectPort ? eProtocolDetect : m_ports.GetInputProtocol(port);
}

// On the detect port a change is only recorded, in call order, and reported as done. Every other
// port's change reaches the real manager.
bool RecordingComm::SetOutputProtocol(uint32_t port, uint32_t protocol)
{
    if (port != kDetectPort)
        return m_ports.SetOutputProtocol(port, protocol);
    std::lock_guard<std::mutex> guard(m_lock);
    m_protocolChanges.emplace_back(port, protocol);
    return true;
}

// Returns a copy under the lock, so a test can read while the chain's thread still appends.
std::vector<RecordingComm::Report> RecordingComm::Reports()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reports;
}

std::vector<std::pair<uint32_t, uint32_t>> RecordingComm::OutputProtocolChanges()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_protocolChanges;
}

// Members build in declaration order, so the forwarder gets the wrapper's address before the
// wrapper exists; the wrapper then gets pointers to all the others.
ChainFixture::Chain::Chain(RecordingComm& comm, RecordingHost& host)
    : fixes(comm, 1), forwarder(&wrapper), wrapper(&comm, &forwarder, &fixes, &files, &host)
{
    files.SetModulePacketPool(&comm.GetPacketManager().OLIXPool());
}

void ChainFixture::SetUp()
{
    // The scripted module answers every command; a slow build must not make the sender send again.
    plat::SetIntervalMs("ModuleResponseStep", 2000);
    devices::BoardDriver::Register();
    module = std::make_unique<ScriptedModule>();
}

// The chain stops first, while the ports still exist. comm goes before ports because it holds a
// reference to them. Clearing the intervals keeps one test's shortened response step out of the
// next test.
void ChainFixture::TearDown()
{
    StopChain();
    comm.reset();
    if (ports) {
        ports->SetMode(eCommOff, false);
        ports->CloseClientPorts();
        ports.reset();
    }
    module.reset();
    ThreadGoFlag = 0;
    plat::ClearIntervals();
    PortConfiguration::DeleteInstance();
    CConfigManager::DeleteInstance();
}

// Ports and comm are opened once and reused if a test stops and starts the chain again; only the
// chain is new each time. The manager is watched before host mode and the go flag let the threads
// run.
void ChainFixture::StartChain()
{
    if (!ports) {
        ports = std::make_unique<CCommManager>(nullptr);
        ASSERT_TRUE(ports->OpenRemainingPorts());
        ASSERT_TRUE(ports->OpenOLIXPort());
        comm = std::make_unique<RecordingComm>(*ports);
    }
    m_chain = std::make_unique<Chain>(*comm, host);
    comm->Watch(&Manager());
    ports->SetMode(eCommHost, false);
    ThreadGoFlag = 1;
}

// Does nothing when no chain is running. Both parts are asked to stop before either is waited for,
// and the files close only after the threads have ended.
void ChainFixture::StopChain()
{
    if (!m_chain)
        return;
    (void)m_chain->fixes.RequestStop();
    (void)m_chain->wrapper.RequestStop();
    EXPECT_TRUE(m_chain->fixes.Stop(true));
    EXPECT_TRUE(m_chain->wrapper.Stop());
    (void)m_chain->files.CloseAll();
    comm->Watch(nullptr);
    m_chain.reset();
    ports->SetMode(eCommOff, false);
    ThreadGoFlag = 0;
}

// A queue that refuses the packet fails the test at once.
void ChainFixture::Inject(CPacket& packet)
{
    ASSERT_TRUE(comm->AddPacket(&packet));
}

bool ChainFixture::RunStartup()
{
    module->Send(HealthFrame());
    // The start-up's last command, the end of the download, may still be on its way to the module
    // when the receiver already runs; everything before it was answered, so it has arrived.
    return WaitRunning() && olixtest::WaitFor([&] {
        const std::vector<uint8_t> commands = WithoutKeepAlive(module->Commands(), 0);
        return !commands.empty() && commands.back() == eOLIXStartupMode;
    });
}

// The description is cut to what fits the 256-character buffer.
std::string ChainFixture::DescriptionOf(const CPacket& packet)
{
    char description[256];
    packet.Describe(description, sizeof description);
    return description;
}

// The static counter makes each mark's text unique for the whole process, so a wait cannot match a
// line logged by an earlier Settle. The expected log line is built before Inject, while the test
// still holds the packet.
bool ChainFixture::Settle()
{
    static int marks = 0;
    const std::string text = "settled " + std::to_string(++marks);
    auto* line = Take<CDebugStringPacket>(34, 1);
    // The record is cleared first, so nothing from an earlier use of the pooled packet remains;
    // the text is copied without a terminator and its length is set apart.
    DebugStringRecord& record = line->GetRecord() = DebugStringRecord{};
    record.textLength = static_cast<uint16_t>(text.size());
    text.copy(record.text, text.size());
    const std::string expected = "OLX_DBG: " + DescriptionOf(*line);
    Inject(*line);
    return log.WaitFor(expected);
}

// Allows up to 60 s for the start-up to reach the running state.
bool ChainFixture::WaitRunning()
{
    return olixtest::WaitFor([&] { return HostState() == eRUNNING; }, std::chrono::seconds(60));
}

} // namespace controltest

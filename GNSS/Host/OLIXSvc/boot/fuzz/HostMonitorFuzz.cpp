// What a PC sends on a port in monitor mode: the first byte picks the source port (some beyond the
// port table), the rest is a stream of module frames, each parsed by the packet pool and handled by
// the host monitor. Files land in a data root of the run's own; nothing may be written outside it.
#include "Host/OLIXSvc/boot/HostMonitorManager.h"

#include "Host/OLIXSvc/comms/OLIXPacketPool.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/module-protocol/OLIXPacketBase.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"
#include "support/FuzzDataRoot.h"
#include "support/SilentComm.h"

#include <cstdlib>
#include <memory>

namespace {

class AnsweringComm final : public olixtest::SilentComm {
public:
    AnsweringComm() { m_portCount = 8; }
    void SendPacket(OLIXPacketOut* packet, uint32_t) override { packet->References().Release(); }
};

struct Monitor {
    Monitor()
    {
        olixfuzz::UseOwnDataRoot("olix-host-monitor-fuzz-");
        manager = std::make_unique<CHostMonitorManager>(comm, *CPellowHostManager::GetInstance());
    }
    AnsweringComm comm;
    COLIXPacketPool pool;
    std::unique_ptr<CHostMonitorManager> manager;
    OLIXPacketParser parser;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Monitor* monitor = new Monitor; // lives as long as the process, as the service's does
    if (size == 0)
        return 0;
    const uint32_t port = data[0] % 10;
    monitor->parser.Reset();
    uint32_t consumed = 0;
    while (consumed < size - 1) {
        const uint32_t before = consumed;
        const OLIXRawPacket* raw =
            monitor->parser.ParseData(data + 1 + consumed, static_cast<uint32_t>(size - 1 - consumed), &consumed);
        if (consumed == before)
            std::abort(); // a parser must take at least one byte
        COLIXPacketBase* packet = raw ? monitor->pool.ParsePacket(*raw) : nullptr;
        if (!packet)
            continue;
        packet->MarkAsMonitorPacket();
        packet->SetSourcePort(port);
        monitor->manager->HandleMonitorPacket(*packet);
        packet->Release();
    }
    return 0;
}

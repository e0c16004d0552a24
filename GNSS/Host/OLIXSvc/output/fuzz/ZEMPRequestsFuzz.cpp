// Any bytes as a client request, parsed in either framing and handed to the ZEMP handler: one
// control byte (bit 0 the newer framing, bits 1 to 3 the source port, of which 4 to 7 name no port),
// two id bytes (the newer framing's 16-bit id, or the classic first id byte and the first data
// byte), then the data. Every answer must be a whole frame, the options must stay within their
// limits, and the pool must be free again afterwards.
#include "Host/OLIXSvc/comms/fuzz/FuzzRequest.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/PellowHostManager.h"
#include "Host/OLIXSvc/output/NMEAOutputHandler.h"
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "ZEMPReportDecoder.h"
#include "support/SilentComm.h"

#include <cstdlib>

namespace {

constexpr uint32_t kPorts = 4;

// ZEMP ports that check every frame they are handed and give its reference back.
class CheckingPorts : public olixtest::SilentComm {
public:
    CheckingPorts() { m_portCount = kPorts; }
    void SendPacket(OLIXPacketOut* packet, uint32_t port) override
    {
        const zempcheck::Bytes frame(packet->GetData(), packet->GetData() + packet->GetLength());
        if (port >= kPorts || !zempcheck::DecodeFrame(frame, 1, false))
            std::abort();
        packet->References().Release();
    }
    uint32_t GetOutputProtocol(uint32_t) override { return eProtocolZEMP; }
    uint32_t GetInputProtocol(uint32_t) override { return eProtocolDetect; }
    bool IsValidPort(uint32_t port) override { return port < kPorts; }
    bool GetPortSettings(uint32_t, CommPortSettings&) override { return true; }
};

struct Receiver {
    CheckingPorts ports;
    CFileManager files;
    CPositionFixPacket fix; // outlives the state that holds it
    CReceiverState state{files, *CPellowHostManager::GetInstance()};
    CZEMPOutputHandler zemp{&ports, nullptr};
    CNMEAOutputHandler nmea{&ports, nullptr};
    Receiver()
    {
        fix.Fix().source = eFixSourceOlix;
        fix.Fix().valid = 1;
        state.SetCurrentFix(fix);
    }
};

bool WithinLimits(const ZEMPPortOptions& o)
{
    return o.outputRate >= 1 && o.outputRate <= 10 && o.measurementMode <= 3 &&
           (o.measurementInterval == 0 || o.measurementInterval >= 100);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CZEMPPacket request;
    if (!olixfuzz::ParseFuzzRequest(data, size, request))
        return 0;
    // Kept for the process: its file manager must not be torn down after the thread-local state.
    static Receiver* receiver = new Receiver;
    const bool newer = data[0] & 1;
    request.SetSourcePort((data[0] >> 1) & 7);
    receiver->zemp.SetNewerFraming(newer);
    (void)receiver->nmea.HandleZEMPPacket(&request, &receiver->state);
    receiver->zemp.HandleRequest(&request, &receiver->state, &receiver->nmea);

    for (uint32_t port = 0; port < kPorts; ++port)
        if (!WithinLimits(receiver->zemp.PortOptions(port)))
            std::abort();
    OLIXPacketOut* held[CZEMPOutputHandler::kPoolSize];
    for (OLIXPacketOut*& packet : held)
        if (!receiver->zemp.GetFreePacket(packet))
            std::abort(); // an answer kept a packet
    for (OLIXPacketOut* packet : held)
        packet->References().Release();
    return 0;
}

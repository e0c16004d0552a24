#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"

#include "Host/OLIXSvc/comms/CommInterface.h"
#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/receiver/ReceiverVersion.h"
#include "Host/OLIXSvc/wire/ZEMPFrame.h"

#include <utility>

namespace {

constexpr uint32_t kUnknownRequestId = 0x13;
constexpr uint32_t kVersionId = 0x45;
constexpr uint32_t kShortVersionForm = 1;

template <size_t... I>
std::array<OLIXPacketOut, sizeof...(I)> MakeReportPool(std::index_sequence<I...>)
{
    return {{((void)I, OLIXPacketOut(eKindZEMP, false, zempframe::kClassicDle))...}};
}

} // namespace

CZEMPOutputHandler::CZEMPOutputHandler(CCommInterface* comm, CFileManager*)
    : m_comm(comm), m_pool(MakeReportPool(std::make_index_sequence<kPoolSize>{}))
{
}

CZEMPOutputHandler::~CZEMPOutputHandler() = default;

void CZEMPOutputHandler::HandleOLIXPacket(COLIXPacketBase*, CReceiverState*) {}

void CZEMPOutputHandler::HandleRequest(CZEMPPacket*, CReceiverState*, CNMEAOutputHandler*) {}

void CZEMPOutputHandler::OutputEpoch(CReceiverState*) {}

uint32_t CZEMPOutputHandler::SendToPort(OLIXPacketOut* packet, uint32_t port)
{
    m_comm->SendPacket(packet, port);
    return 1;
}

OLIXPacketOut* CZEMPOutputHandler::GenUnknownRequest_0x13(const CZEMPPacket& request)
{
    OLIXPacketOut* packet = BeginReport(kUnknownRequestId);
    if (!packet)
        return nullptr;
    const OLIXRawPacket& raw = request.GetRecord();
    CByteWriter& out = packet->Writer();
    out.PutU8(static_cast<uint8_t>(raw.id));
    out.PutBytes(raw.data, raw.length < OLIXRawPacket::kDataCapacity ? raw.length : OLIXRawPacket::kDataCapacity);
    return FinishReport(*packet);
}

OLIXPacketOut* CZEMPOutputHandler::GenVersion_0x45(const ReceiverVersionBlock& version, uint32_t value)
{
    OLIXPacketOut* packet = BeginReport(kVersionId);
    if (!packet)
        return nullptr;
    CByteWriter& out = packet->Writer();
    out.PutU8(static_cast<uint8_t>(version.serviceMajor));
    out.PutU8(static_cast<uint8_t>(version.serviceMinor));
    out.PutU8(static_cast<uint8_t>(version.serviceMonth));
    out.PutU8(static_cast<uint8_t>(version.serviceDay));
    out.PutU8(static_cast<uint8_t>(version.serviceYear - 1900));
    out.PutU8(version.platformHigh);
    out.PutU8(version.platformLow);
    out.PutU8(version.firmwareMonth);
    out.PutU8(version.firmwareDay);
    out.PutU8(static_cast<uint8_t>(version.firmwareYear - 1900));
    if (value != kShortVersionForm) {
        out.PutBytes(version.packedSerial, 6);
        out.PutU16(version.zeroWord);
        out.PutU8(static_cast<uint8_t>(version.productCode));
        out.PutU8(version.textLength);
        out.PutBytes(version.text, ReceiverVersionBlock::kTextLength);
        uint16_t sum = 0;
        for (uint8_t byte : version.text)
            sum = static_cast<uint16_t>(sum + byte);
        out.PutU16(sum);
    }
    return FinishReport(*packet);
}

OLIXPacketOut* CZEMPOutputHandler::BeginReport(uint32_t id)
{
    for (OLIXPacketOut& packet : m_pool) {
        if (!packet.References().TryTake())
            continue;
        packet.SetDestination(OLIXPacketOut::kModulePort);
        packet.Writer().Clear();
        (void)packet.Writer().BeginPacket(false, id);
        return &packet;
    }
    return nullptr;
}

OLIXPacketOut* CZEMPOutputHandler::FinishReport(OLIXPacketOut& packet)
{
    if (packet.Writer().EndPacket())
        return &packet;
    packet.References().Release();
    return nullptr;
}

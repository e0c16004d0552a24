// The frame every report is built in, and the reports of the handler itself: the echo of an
// unknown request, the versions and the wrapped NMEA line.
#include "Host/OLIXSvc/output/ZEMPOutputHandler.h"

#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/comms/ZEMPPacketIds.h"
#include "Host/OLIXSvc/receiver/ReceiverVersion.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/wire/ZEMPFrame.h"

#include <algorithm>

OLIXPacketOut* CZEMPOutputHandler::BeginReport(uint32_t id)
{
    OLIXPacketOut* packet = nullptr;
    if (!GetFreePacket(packet))
        return nullptr;
    packet->Writer().BeginPacket(m_newerFraming, m_newerFraming ? ToZEMPv2PacketId(id) : id);
    return packet;
}

OLIXPacketOut* CZEMPOutputHandler::FinishReport(OLIXPacketOut* packet, bool withSum)
{
    if (withSum)
        packet->Writer().AddPacketChecksum();
    if (packet->Writer().EndPacket())
        return packet;
    Release(packet);
    return nullptr;
}

OLIXPacketOut* CZEMPOutputHandler::GenWrappedNMEA_0x1A01(const uint8_t* line, uint32_t length)
{
    OLIXPacketOut* packet = BeginReport(0x1A01);
    if (!packet)
        return nullptr;
    packet->Writer().PutU8(static_cast<uint8_t>(length));
    packet->Writer().PutBytes(line, length);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPOutputHandler::GenUnknownRequest_0x13(const CZEMPPacket& request)
{
    OLIXPacketOut* packet = BeginReport(0x13);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    const OLIXRawPacket& raw = request.GetRecord();
    uint32_t count = std::min(raw.length, OLIXRawPacket::kDataCapacity);
    if (m_newerFraming) {
        // The frame reader keeps the newer framing's 16-bit id as it came.
        const uint32_t id = raw.id;
        w.PutU16(static_cast<uint16_t>(id <= 0xFF ? (id << 8 | zempframe::kNewerShortId) : id));
        // The echo must still fit the newer length field with the two id bytes before it.
        count = std::min(count, zempframe::kNewerMaxData - 2);
    } else {
        w.PutU8(static_cast<uint8_t>(raw.id));
    }
    w.PutBytes(raw.data, count);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPOutputHandler::GenVersion_0x45(const ReceiverVersionBlock& v, uint32_t value)
{
    OLIXPacketOut* packet = BeginReport(0x45);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    w.PutU8(static_cast<uint8_t>(v.serviceMajor));
    w.PutU8(static_cast<uint8_t>(v.serviceMinor));
    w.PutU8(static_cast<uint8_t>(v.serviceMonth));
    w.PutU8(static_cast<uint8_t>(v.serviceDay));
    w.PutU8(static_cast<uint8_t>(v.serviceYear - 1900));
    w.PutU8(v.platformHigh);
    w.PutU8(v.platformLow);
    w.PutU8(v.firmwareMonth);
    w.PutU8(v.firmwareDay);
    w.PutU8(static_cast<uint8_t>(v.firmwareYear - 1900));
    // The long form answers the set form of the version request.
    if (value == eCategorySetRequest) {
        w.PutBytes(v.packedSerial, ReceiverVersionBlock::kSerialLength / 2);
        w.PutU8(0xFF);
        w.PutU16(0);
        w.PutU8(static_cast<uint8_t>(v.productCode));
        w.PutU8(ReceiverVersionBlock::kTextLength);
        w.PutBytes(v.text, ReceiverVersionBlock::kTextLength);
        uint32_t sum = 0;
        for (uint8_t byte : v.text)
            sum += byte;
        w.PutU16(static_cast<uint16_t>(sum));
    }
    return FinishReport(packet);
}

// The frame every report is built in, and the reports about the exchange itself: the echo of an
// unknown request, the version and the wrapped NMEA line.
#include "Host/OLIXSvc/output/ZEMPReports.h"

#include "Host/OLIXSvc/comms/ZEMPPacket.h"
#include "Host/OLIXSvc/comms/ZEMPPacketIds.h"
#include "Host/OLIXSvc/output/ZEMPPacketPool.h"
#include "Host/OLIXSvc/receiver/ReceiverVersion.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/wire/ZEMPFrame.h"

#include <algorithm>

OLIXPacketOut* CZEMPReports::BeginReport(uint32_t id)
{
    OLIXPacketOut* packet = nullptr;
    if (!m_pool.GetFreePacket(packet))
        return nullptr;
    packet->Writer().BeginPacket(m_newerFraming, m_newerFraming ? ToZEMPv2PacketId(id) : id);
    return packet;
}

OLIXPacketOut* CZEMPReports::FinishReport(OLIXPacketOut* packet, bool withSum)
{
    if (withSum)
        packet->Writer().AddPacketChecksum();
    if (packet->Writer().EndPacket())
        return packet;
    packet->References().Release();
    return nullptr;
}

OLIXPacketOut* CZEMPReports::GenWrappedNMEA_0x1A01(const uint8_t* line, uint32_t length)
{
    OLIXPacketOut* packet = BeginReport(0x1A01);
    if (!packet)
        return nullptr;
    packet->Writer().PutU8(static_cast<uint8_t>(length));
    packet->Writer().PutBytes(line, length);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenUnknownRequest_0x13(const CZEMPPacket& request)
{
    OLIXPacketOut* packet = BeginReport(0x13);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    const OLIXRawPacket& raw = request.GetRecord();
    // The room of the frame's data as sent, counted from the writer's start of data.
    uint32_t room = 0;
    uint32_t dataStart = 0;
    if (m_newerFraming) {
        // The frame reader keeps the newer framing's 16-bit id as it came.
        const uint32_t id = raw.id;
        w.PutU16(static_cast<uint16_t>(id <= 0xFF ? (id << 8 | zempframe::kNewerShortId) : id));
        room = zempframe::kNewerMaxData;
        dataStart = 5; // start byte, two id bytes and two length bytes
    } else {
        w.PutU8(static_cast<uint8_t>(raw.id));
        room = zempframe::kClassicReceivedLimit - 1;
        dataStart = 2; // start byte and the first id byte
    }
    // Escape bytes go out doubled: the echo is cut where its doubled bytes still fit, so that a
    // request full of them is still answered.
    const uint8_t escape = m_newerFraming ? zempframe::kNewerDle : zempframe::kClassicDle;
    uint32_t sent = w.Length() - dataStart;
    uint32_t count = 0;
    const uint32_t available = std::min(raw.length, OLIXRawPacket::kDataCapacity);
    while (count < available) {
        const uint32_t width = raw.data[count] == escape ? 2 : 1;
        if (sent + width > room)
            break;
        sent += width;
        ++count;
    }
    w.PutBytes(raw.data, count);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenVersion_0x45(const ReceiverVersionBlock& v, uint32_t value)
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

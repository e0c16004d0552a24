/*
 * Builds known frames for the packet-path tests in two forms: the OLIXRawPacket a parser would
 * deliver and the framed bytes a CByteWriter produces. Module frames take their id, sub-id and
 * payload unchanged into both forms; ZEMP requests differ by framing, the classic record splitting
 * a multi-byte id between the id field and the start of the data.
 */
#include "SampleFrames.h"

#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/wire/ModuleFrame.h"
#include "Host/OLIXSvc/wire/ZEMPFrame.h"

#include <algorithm>

namespace olixtest {

ModuleFrame AckFrame() { return {17, 1, {0x13, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}}; }
ModuleFrame SVMaskFrame() { return {26, 0, {0x02, 0x03, 0x01, 0x00, 0x80}}; }

ModuleFrame RawNavFrame()
{
    ModuleFrame frame{11, 0, {}};
    for (uint8_t i = 0; i < 45; ++i)
        frame.payload.push_back(i);
    return frame;
}

std::unique_ptr<OLIXRawPacket> ModuleRecord(const ModuleFrame& frame)
{
    auto raw = std::make_unique<OLIXRawPacket>();
    raw->id = frame.id;
    raw->subId = frame.subId;
    raw->length = static_cast<uint32_t>(frame.payload.size());
    std::copy(frame.payload.begin(), frame.payload.end(), raw->data);
    return raw;
}

Bytes ModuleWire(const ModuleFrame& frame)
{
    auto writer = std::make_unique<CByteWriter>(true, moduleframe::kDle);
    writer->BeginOLIXPacket(frame.id, frame.subId);
    writer->PutBytes(frame.payload.data(), static_cast<uint32_t>(frame.payload.size()));
    // A packet the writer cannot close yields no bytes at all rather than a partial frame.
    if (!writer->EndOLIXPacket())
        return {};
    return Bytes(writer->Data(), writer->Data() + writer->Length());
}

std::unique_ptr<OLIXRawPacket> ZEMPRecord(bool newerFraming, uint32_t id, const Bytes& payload)
{
    auto raw = std::make_unique<OLIXRawPacket>();
    // ZEMP records take an all-ones sub-id in both framings.
    raw->subId = 0xFFFFFFFFu;
    Bytes data;
    if (newerFraming) {
        raw->id = id;
    } else {
        // The first id byte is the record's id; the others lead the data.
        const int idBytes = id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
        raw->id = id >> (8 * (idBytes - 1)) & 0xFF;
        for (int i = idBytes - 2; i >= 0; --i)
            data.push_back(static_cast<uint8_t>(id >> (8 * i)));
    }
    data.insert(data.end(), payload.begin(), payload.end());
    raw->length = static_cast<uint32_t>(data.size());
    std::copy(data.begin(), data.end(), raw->data);
    return raw;
}

Bytes ZEMPWire(bool newerFraming, uint32_t id, const Bytes& payload)
{
    auto writer = std::make_unique<CByteWriter>(false, newerFraming ? zempframe::kNewerDle : zempframe::kClassicDle);
    writer->BeginPacket(newerFraming, id);
    writer->PutBytes(payload.data(), static_cast<uint32_t>(payload.size()));
    if (!writer->EndPacket())
        return {};
    return Bytes(writer->Data(), writer->Data() + writer->Length());
}

} // namespace olixtest

/*
 * Checks and packs port-option records. A record is accepted only if its serial indices fit the
 * stored tables and both protocols are configurable. Each record is laid out as a u32 port index,
 * a u32 baud index, four u8 fields and two u32 protocols. EncodePortOptions writes up to
 * kMaxPortOptionRecords records without checking them, and DecodePortOptions reads them back,
 * stopping at the first invalid record.
 */
#include "Host/OLIXSvc/comms/PortOptions.h"

#include "Host/OLIXSvc/wire/ByteReader.h"
#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/wire/PacketKind.h"

#include <cstring>
#include <memory>

// The accepted protocols are those named in the port configuration, plus none; Monitor and Break
// are refused.
bool IsConfigurableProtocol(uint32_t protocol)
{
    switch (protocol) {
    case eProtocolNone:
    case eProtocolOLIX:
    case eProtocolZEMP:
    case eProtocolNMEA:
    case eProtocolRTCM:
    case eProtocolZARK:
    case eProtocolDCOL:
    case eProtocolCMR:
    case eProtocolAscii:
    case eProtocolDetect:
        return true;
    default:
        return false;
    }
}

bool AreValidSerialSettings(uint32_t baudIndex, uint32_t dataBitsIndex, uint32_t parityIndex, uint32_t stopBitsIndex,
    uint32_t flowControl)
{
    // Flow control must be none or a single flag; a combination such as 3 is refused.
    const bool flowKnown = flowControl == 0 || flowControl == 1 || flowControl == 2 || flowControl == 4 ||
                           flowControl == 8;
    // The limits follow the tables: 13 is the last baud index (460800), and parity 5, the
    // unrecognised marker, is accepted.
    return baudIndex <= 13 && dataBitsIndex <= 3 && parityIndex <= 5 && stopBitsIndex <= 1 && flowKnown;
}

bool IsValidPortSetting(const PortOptionRecord& r)
{
    return AreValidSerialSettings(r.baudIndex, r.dataBitsIndex, r.parityIndex, r.stopBitsIndex, r.flowControl) &&
           IsConfigurableProtocol(r.inputProtocol) && IsConfigurableProtocol(r.outputProtocol);
}

uint32_t EncodePortOptions(const PortOptionRecord* records, uint32_t count, uint8_t* out)
{
    auto writer = std::make_unique<CByteWriter>(true, CByteWriter::kNoEscape);
    // Records beyond kMaxPortOptionRecords are skipped, and `out` must hold every byte written.
    for (uint32_t i = 0; i < count && i < kMaxPortOptionRecords; ++i) {
        const PortOptionRecord& r = records[i];
        writer->PutU32(r.portIndex);
        writer->PutU32(r.baudIndex);
        writer->PutU8(r.dataBitsIndex);
        writer->PutU8(r.parityIndex);
        writer->PutU8(r.stopBitsIndex);
        writer->PutU8(r.flowControl);
        writer->PutU32(r.inputProtocol);
        writer->PutU32(r.outputProtocol);
    }
    std::memcpy(out, writer->Data(), writer->Length());
    return writer->Length();
}

bool DecodePortOptions(const uint8_t* data, uint32_t length, PortOptionRecord* records, uint32_t& count)
{
    count = 0;
    // Only whole records are taken: a length of 0 succeeds with `count` 0, and a partial record
    // refuses the block before anything is read.
    if (length % kPortOptionRecordSize != 0 || length / kPortOptionRecordSize > kMaxPortOptionRecords)
        return false;
    auto reader = std::make_unique<CByteReader>(data, length, true);
    for (uint32_t i = 0; i < length / kPortOptionRecordSize; ++i) {
        PortOptionRecord& r = records[i];
        (void)reader->GetU32(r.portIndex);
        (void)reader->GetU32(r.baudIndex);
        (void)reader->GetU8(r.dataBitsIndex);
        (void)reader->GetU8(r.parityIndex);
        (void)reader->GetU8(r.stopBitsIndex);
        (void)reader->GetU8(r.flowControl);
        (void)reader->GetU32(r.inputProtocol);
        (void)reader->GetU32(r.outputProtocol);
        // Decoding stops at the first invalid record with `count` holding the valid records before
        // it: if the third is invalid the result is false and `count` is 2.
        if (!IsValidPortSetting(r))
            return false;
        count = i + 1;
    }
    return true;
}

// Differential state and configuration reports: the DGPS configuration and its SBAS satellites,
// the fix's correction state, the extended correction data, the module's status pair, the enabled
// signals and the altimeter reading of an epoch.
#include "Host/OLIXSvc/output/ZEMPReports.h"

#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"
#include "Host/OLIXSvc/receiver/PositionFix.h"
#include "Host/OLIXSvc/receiver/ReceiverState.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

#include <bit>

namespace {

// The three bytes A, B and C that the fix summary report writes after the correction age; all stay
// zero unless a correction record is used for the fix type.
struct CorrectionBytes {
    uint8_t a = 0;
    uint8_t b = 0;
    uint8_t c = 0;
};

// The correction bytes of a code-differential fix: the source's kind (the type, or the subtype
// when the type is 0) adds to B.
CorrectionBytes CodeCorrection(const LastCorrectionRecord& last)
{
    // A is flag bit 0 and B starts as flag bit 1, so 0 or 1. Example: flag 0x03, type 0, subtype 4
    // gives A 1 and B 1 + 0x50 = 0x51; kind 2 or any unlisted kind leaves B at its flag bit.
    CorrectionBytes bytes{static_cast<uint8_t>(last.flag & 1), static_cast<uint8_t>(last.flag & 0x02 ? 1 : 0), 0};
    switch (last.type != 0 ? last.type : last.subtype) {
    case 1: bytes.b += 0x10; break;
    case 3: bytes.b += 0x48; break;
    case 4: bytes.b += 0x50; break;
    case 5: bytes.b += 0x60; break;
    case 6: bytes.b += 0x44; break;
    case 7: bytes.b += 0x42; break;
    default: break;
    }
    return bytes;
}

// ... of an RTK fix: the subtype adds to B, and C tells whether the flag has bit 0x20.
CorrectionBytes CarrierCorrection(const LastCorrectionRecord& last)
{
    // A and B start the same way, but only the subtype adds to B. Example: flag 0x21, subtype 7
    // gives A 1, B 0xC2 and C 1.
    CorrectionBytes bytes{static_cast<uint8_t>(last.flag & 1), static_cast<uint8_t>(last.flag & 0x02 ? 1 : 0),
                          static_cast<uint8_t>(last.flag & 0x20 ? 1 : 0)};
    switch (last.subtype) {
    case 3: bytes.b += 0x48; break;
    case 4: bytes.b += 0x50; break;
    case 5: bytes.b += 0x60; break;
    case 6: bytes.b += 0x44; break;
    case 7: bytes.b += 0xC2; break;
    default: break;
    }
    return bytes;
}

} // namespace

OLIXPacketOut* CZEMPReports::GenDGPSConfig_0x8F89(const DGPSConfigRecord* dgps)
{
    // A null record gives a null report before anything is written.
    OLIXPacketOut* packet = dgps ? BeginReport(0x8F89) : nullptr;
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    // Source 3 is sent as 2, source 4 as 3, any other as 4; then come 23 zero bytes, the low two
    // bits of byte10 and a final zero.
    w.PutU8(dgps->source == 3 ? 2 : dgps->source == 4 ? 3 : 4);
    const uint8_t zeros[23] = {};
    w.PutBytes(zeros, sizeof zeros);
    w.PutU8(dgps->byte10 & 3);
    w.PutU8(0);
    return FinishReport(packet, true);
}

OLIXPacketOut* CZEMPReports::GenSVList_0x8FA5(const DGPSConfigRecord* dgps)
{
    OLIXPacketOut* packet = dgps ? BeginReport(0x8FA500) : nullptr;
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    // A count, then one pair per SBAS satellite: its number, counting up from the first SBAS
    // satellite, then the record's byte for it.
    w.PutU8(DGPSConfigRecord::kSbasSatellites);
    for (int i = 0; i < DGPSConfigRecord::kSbasSatellites; ++i) {
        w.PutU8(static_cast<uint8_t>(DGPSConfigRecord::kFirstSbasSatellite + i));
        w.PutU8(dgps->sbasSatellites[i]);
    }
    return FinishReport(packet, true);
}

OLIXPacketOut* CZEMPReports::GenFixSummary_0x8F9A(const LastCorrectionRecord* last, const PositionFix* fix)
{
    OLIXPacketOut* packet = fix ? BeginReport(0x8F9A) : nullptr;
    if (!packet)
        return nullptr;
    // Unlisted fix types keep code 0xFFFF, and the correction bytes stay zero for SBAS fixes,
    // unlisted types and when no last-correction record is stored.
    uint16_t code = 0xFFFF;
    CorrectionBytes bytes;
    switch (fix->fixType) {
    case eFixOlixStation: case eFixOlixStationT1:
        code = 2;
        if (last)
            bytes = CodeCorrection(*last);
        break;
    case eFixOlixSbas: case eFixOlixSbasT1:
        code = 5;
        break;
    case eFixOvaraFloat: case eFixOvaraFixed:
        // Carrier fixes report 7 when the fix counts as precise, else 6, for both the float and
        // the fixed type.
        code = fix->IsPreciseOvaraFix() ? 7 : 6;
        if (last)
            bytes = CarrierCorrection(*last);
        break;
    default:
        break;
    }
    CByteWriter& w = packet->Writer();
    w.PutU16(code);
    // The station number is truncated to 16 bits.
    w.PutU16(static_cast<uint16_t>(fix->correctionStation));
    w.PutDouble(fix->correctionAge);
    w.PutU8(bytes.a);
    w.PutU8(bytes.b);
    w.PutU8(bytes.c);
    const uint8_t zeros[7] = {};
    w.PutBytes(zeros, sizeof zeros);
    return FinishReport(packet, true);
}

OLIXPacketOut* CZEMPReports::GenFixAux_0x8FB201(const ExtCorrectionRecord& ext)
{
    OLIXPacketOut* packet = BeginReport(0x8FB201);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    w.PutU32(ext.byteCount);
    w.PutU32(ext.duration);
    w.PutU32(ext.correctionCount);
    w.PutU8(ext.type);
    w.PutU32(ext.carrierCount);
    w.PutU32(ext.codeCount);
    w.PutU16(ext.reference);
    w.PutU16(ext.custom);
    return FinishReport(packet, true);
}

OLIXPacketOut* CZEMPReports::GenModuleReport_0x8FB102(const RFPowerRecord& rf)
{
    OLIXPacketOut* packet = BeginReport(0x8FB102);
    if (!packet)
        return nullptr;
    // A fixed layout in which only the fourth and eighth bytes come from the record.
    const uint8_t bytes[] = {2, 1, 1, rf.rfByte, 0, 1, 2, rf.secondBandEnable, 0};
    packet->Writer().PutBytes(bytes, sizeof bytes);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenConfigReport_0x8FB103(const ConfigRecord& c)
{
    OLIXPacketOut* packet = BeginReport(0x8FB103);
    if (!packet)
        return nullptr;
    auto bit = [](uint8_t enable, uint8_t mask) { return static_cast<uint8_t>(enable ? mask : 0); };
    // Groups of a leading byte and a bit set; each bit is set when its configuration byte is
    // nonzero. Example: bytes 103 and 107 nonzero and 106 zero give 0x05 in the first group.
    const uint8_t bytes[] = {
        5,
        1, static_cast<uint8_t>(bit(c.Byte<103>(), 0x01) | bit(c.Byte<106>(), 0x02) | bit(c.Byte<107>(), 0x04)),
        3, static_cast<uint8_t>(bit(c.Byte<163>(), 0x01) | bit(c.Byte<165>(), 0x02) | bit(c.Byte<166>(), 0x04)),
        2, bit(c.Byte<194>(), 0x01),
        5, static_cast<uint8_t>(bit(c.Byte<207>(), 0x01) | bit(c.Byte<228>(), 0x04) | bit(c.Byte<211>(), 0x08)),
        6, bit(c.Byte<251>(), 0x01),
    };
    packet->Writer().PutBytes(bytes, sizeof bytes);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenAuxFix_0x9C00(uint32_t epochMs, const AltimeterStatus& altimeter)
{
    OLIXPacketOut* packet = BeginReport(0x9C00);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    w.PutU32(epochMs);
    // The altimeter's words go out bit for bit: its value, then its words 3, 5 and 4.
    w.PutU32(std::bit_cast<uint32_t>(altimeter.pressure));
    w.PutU32(std::bit_cast<uint32_t>(altimeter.altitude));
    w.PutU32(std::bit_cast<uint32_t>(altimeter.values[1]));
    w.PutU32(std::bit_cast<uint32_t>(altimeter.values[0]));
    // Any nonzero calibration value is sent as 1.
    w.PutU8(altimeter.calibrated != 0 ? 1 : 0);
    return FinishReport(packet);
}

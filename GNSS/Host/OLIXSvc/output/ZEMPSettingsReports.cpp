// Answers about settings: the kept request bytes, configuration values, a port's NMEA and ZEMP
// output options, and a port's serial settings and protocols.
#include "Host/OLIXSvc/output/ZEMPReports.h"

#include "Host/OLIXSvc/comms/CommPortSettings.h"
#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"
#include "Host/OLIXSvc/output/NMEAPortOptions.h"
#include "Host/OLIXSvc/output/ZEMPPortOptions.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"
#include "Host/OLIXSvc/wire/PacketKind.h"

namespace {

// The code a client knows a port protocol by; Detect reads as ZEMP on a port that answers in ZEMP.
uint8_t ProtocolCode(uint32_t protocol, uint32_t outputProtocol)
{
    // Each known protocol maps to its own bit value, and an unknown one maps to 0. The output
    // protocol is passed as its own second argument, so an output set to Detect reads as 0.
    switch (protocol) {
    case eProtocolZARK: return 1;
    case eProtocolZEMP: return 2;
    case eProtocolNMEA: return 4;
    case eProtocolRTCM: return 8;
    case eProtocolDCOL: return 16;
    case eProtocolCMR: return 64;
    case eProtocolDetect: return outputProtocol == eProtocolZEMP ? 2 : 0;
    default: return 0;
    }
}

uint8_t Within(uint32_t value, uint32_t low, uint32_t high)
{
    // A value outside the inclusive range becomes 0, so baud index 13 gives 0 and 8 gives 8.
    return value >= low && value <= high ? static_cast<uint8_t>(value) : 0;
}

} // namespace

OLIXPacketOut* CZEMPReports::GenSettingsEcho_0x70(const uint8_t (&bytes)[4])
{
    OLIXPacketOut* packet = BeginReport(0x70);
    if (!packet)
        return nullptr;
    // The four kept bytes go out exactly as stored.
    packet->Writer().PutBytes(bytes, sizeof bytes);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenConfigEcho_0x76(const ConfigRecord& config)
{
    OLIXPacketOut* packet = BeginReport(0x76);
    if (!packet)
        return nullptr;
    // A non-zero byte 65 reports 2, and zero reports 1.
    packet->Writer().PutU8(config.Byte<65>() != 0 ? 2 : 1);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenConfigValue_0x78(const ConfigRecord& config)
{
    OLIXPacketOut* packet = BeginReport(0x78);
    if (!packet)
        return nullptr;
    // Only the first correction age limit is reported.
    packet->Writer().PutValue16(config.correctionAgeLimits[0]);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenNMEAOptions_0x7B07(uint32_t port, const NMEAPortOptions& options)
{
    OLIXPacketOut* packet = BeginReport(0x7B07);
    if (!packet)
        return nullptr;
    // Four bytes: the port, the options byte and two zero bytes.
    const uint8_t bytes[] = {static_cast<uint8_t>(port), options.m_Options, 0, 0};
    packet->Writer().PutBytes(bytes, sizeof bytes);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenNMEAIntervalMask_0x7BC0(uint32_t port, const NMEAPortOptions& options)
{
    OLIXPacketOut* packet = BeginReport(0x7BC0);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    w.PutU8(static_cast<uint8_t>(port));
    // The interval is truncated to whole seconds, so 1500 ms gives 1 and 500 ms gives 0.
    w.PutU8(static_cast<uint8_t>(options.m_IntervalMs / 1000));
    w.PutU32(options.m_SentenceMask);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenNMEAFormatOptions_0x7BC6(uint32_t port, uint8_t selector,
                                                              const NMEAPortOptions& options)
{
    OLIXPacketOut* packet = BeginReport(0x7BC6);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    w.PutU8(static_cast<uint8_t>(port));
    w.PutU8(selector);
    uint32_t first = 0;
    uint32_t count = 0;
    // A selector FormatSelector does not accept leaves the packet with only the port and selector
    // bytes.
    if (NMEAPortOptions::FormatSelector(selector, first, count)) {
        for (uint32_t i = first; i < first + count; ++i)
            w.PutU8(options.FormatByte(i));
    }
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenOutputRate_0x7D00(const ZEMPPortOptions& options)
{
    OLIXPacketOut* packet = BeginReport(0x7D00);
    if (!packet)
        return nullptr;
    // Only the low byte of the rate is sent.
    packet->Writer().PutU8(static_cast<uint8_t>(options.outputRate));
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenAutoReportMasks_0x7D01(const ZEMPPortOptions& options)
{
    OLIXPacketOut* packet = BeginReport(0x7D01);
    if (!packet)
        return nullptr;
    // Each mask is cut to its low byte.
    packet->Writer().PutU8(static_cast<uint8_t>(options.autoReportMask1));
    packet->Writer().PutU8(static_cast<uint8_t>(options.autoReportMask2));
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenOutputDecimation_0x7D02(const ZEMPPortOptions& options)
{
    OLIXPacketOut* packet = BeginReport(0x7D02);
    if (!packet)
        return nullptr;
    // Each multiplier is cut to 16 bits.
    packet->Writer().PutU16(static_cast<uint16_t>(options.periodMultiplier));
    packet->Writer().PutU16(static_cast<uint16_t>(options.offsetMultiplier));
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenPortConfig_0xBC(uint32_t port, const CommPortSettings& settings,
                                                     uint32_t inputProtocol, uint32_t outputProtocol)
{
    OLIXPacketOut* packet = BeginReport(0xBC);
    if (!packet)
        return nullptr;
    // The same baud index fills two consecutive fields, and an index outside 4 to 12 reads as 0.
    const uint8_t baud = Within(settings.baudIndex, 4, 12);
    const uint32_t flow = settings.flowControl;
    // Ten bytes in all, the last one zero. Flow control keeps only 0, 1, 2, 4 or 8, so a setting
    // of 3 reads as 0.
    const uint8_t bytes[] = {
        static_cast<uint8_t>(port),
        baud,
        baud,
        Within(settings.dataBitsIndex, 0, 3),
        Within(settings.parityIndex, 0, 2),
        Within(settings.stopBitsIndex, 0, 1),
        static_cast<uint8_t>(flow <= 2 || flow == 4 || flow == 8 ? flow : 0),
        ProtocolCode(inputProtocol, outputProtocol),
        ProtocolCode(outputProtocol, outputProtocol),
        0,
    };
    packet->Writer().PutBytes(bytes, sizeof bytes);
    return FinishReport(packet);
}

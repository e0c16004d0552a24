// Reports that carry module data as it stands: almanac, almanac health, UTC parameters, the
// operating parameters and switches of the configuration, and the receiver's status and versions.
#include "Host/OLIXSvc/output/ZEMPReports.h"

#include "Host/OLIXSvc/module-protocol/ConfigPayloads.h"
#include "Host/OLIXSvc/output/ZEMPFieldValues.h"
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/module-protocol/StatusPayloads.h"
#include "Host/OLIXSvc/receiver/ReceiverVersion.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

#include <cstring>

namespace {

// A single value as its 32 bits.
uint32_t Bits(float value)
{
    uint32_t bits;
    // memcpy copies the float's bit pattern into the integer without numeric conversion, so PutU32
    // sends those bits unchanged.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

OLIXPacketOut* CZEMPReports::GenAlmanac_0x40(const AlmanacRecord& a)
{
    uint32_t id = 0;
    // systemIndex selects the report id; any index other than 0, 3, 4 or 5 gives no packet.
    switch (a.systemIndex) {
    case 0: id = 0x40; break;
    case 4: id = 0x4001; break;
    case 3: id = 0x4002; break;
    case 5: id = 0x4003; break;
    default: return nullptr;
    }
    OLIXPacketOut* packet = BeginReport(id);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    const KeplerAlmanac& k = a.kepler;
    // The almanac counts as valid only when almanacTimeValue is positive. Otherwise week 0 is
    // sent, and the else branch fills the 32 bytes the eight 4-byte parameters would take.
    const bool valid = k.almanacTimeValue > 0.0f;
    w.PutU8(a.satelliteNumber);
    w.PutFloat(k.almanacTimeValue);
    w.PutValue16(valid ? k.week : 0);
    if (valid) {
        // The eight parameters go out in this order, each as its float bit pattern.
        for (float value : {k.eccentricity, k.referenceTime, k.inclination, k.rateOfRightAscension,
                            k.sqrtSemiMajorAxis, k.rightAscension, k.argumentOfPerigee, k.meanAnomaly})
            w.PutU32(Bits(value));
    } else {
        w.PutBytes(nullptr, 32);
    }
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenGPSMessage_0x48(const GPSMessageRecord& message)
{
    OLIXPacketOut* packet = BeginReport(0x48);
    if (!packet)
        return nullptr;
    // The first 22 of the message's 23 bytes.
    packet->Writer().PutBytes(message.message, 22);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenAlmanacHealth_0x49(const AlmanacHealthRecord& health, uint32_t subId)
{
    // subId 0 sends 0x49 with the GPS count of health bytes, and subId 4 sends 0x4901 with the
    // QZSS count; any other subId gives no packet.
    if (subId != 0 && subId != 4)
        return nullptr;
    OLIXPacketOut* packet = BeginReport(subId == 0 ? 0x49 : 0x4901);
    if (!packet)
        return nullptr;
    packet->Writer().PutBytes(health.health, subId == 0 ? AlmanacHealthRecord::kGpsSatellites
                                                         : AlmanacHealthRecord::kQzssSatellites);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenUTCParams_0x4F(const UTCParameters& utc)
{
    OLIXPacketOut* packet = BeginReport(0x4F);
    if (!packet)
        return nullptr;
    // The reference time is passed both inside utc and separately as its float bit pattern.
    zempfield::PutUtcParameters(packet->Writer(), utc, Bits(utc.referenceTime));
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenOperatingParams_0x4C(const ConfigRecord& config)
{
    OLIXPacketOut* packet = BeginReport(0x4C);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    w.PutU8(config.operatingParameter);
    // The three masks go out as float bit patterns, followed by a zero 32-bit field.
    w.PutU32(Bits(config.elevationMask));
    w.PutU32(Bits(config.signalMask));
    w.PutU32(Bits(config.pdopMask));
    w.PutU32(0);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenSmartSettings_0x4C01(const ConfigRecord& config)
{
    OLIXPacketOut* packet = BeginReport(0x4C01);
    if (!packet)
        return nullptr;
    packet->Writer().PutU32(Bits(config.floatSetting4));
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenFeatureSwitches_0x4C02(const FeatureConfigRecord& features,
                                                             const ConfigRecord& config)
{
    OLIXPacketOut* packet = BeginReport(0x4C02);
    if (!packet)
        return nullptr;
    // Eight bytes: the two feature switches, the values config.Byte<92>() and config.Byte<317>()
    // return, and four zeros.
    const uint8_t bytes[] = {features.egpsSwitch, features.barometerSwitch, config.Byte<92>(), config.Byte<317>(),
                             0, 0, 0, 0};
    packet->Writer().PutBytes(bytes, sizeof bytes);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenConfigStatus_0x4C10(const HealthRecord& health)
{
    OLIXPacketOut* packet = BeginReport(0x4C10);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    w.PutU16(static_cast<uint16_t>(health.value1));
    // byte4 is read as signed before widening, so 0xFF goes to PutValue16 as -1.
    w.PutValue16(static_cast<int8_t>(health.byte4));
    // Sends 1 only when the first health byte is exactly 1; any other value sends 0.
    w.PutU16(health.bytes[0] == 1 ? 1 : 0);
    w.PutU16(static_cast<uint16_t>(health.value2));
    w.PutBytes(nullptr, 8);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenAntennaSwitches_0x4C11(const AntennaConfigRecord& antenna)
{
    OLIXPacketOut* packet = BeginReport(0x4C11);
    if (!packet)
        return nullptr;
    packet->Writer().PutU16(static_cast<uint16_t>(antenna.antennaValue));
    packet->Writer().PutBytes(nullptr, 14);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenHealth_0x46(uint8_t statusA, uint8_t statusB)
{
    OLIXPacketOut* packet = BeginReport(0x46);
    if (!packet)
        return nullptr;
    packet->Writer().PutU8(statusA);
    packet->Writer().PutU8(statusB);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenReceiverStatus_0x4B(uint32_t productCode, uint8_t statusC)
{
    OLIXPacketOut* packet = BeginReport(0x4B);
    if (!packet)
        return nullptr;
    // Only productCode's low byte is sent; e.g. 0x1234 sends 0x34.
    const uint8_t bytes[] = {static_cast<uint8_t>(productCode), statusC, 0};
    packet->Writer().PutBytes(bytes, sizeof bytes);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenVersionDetail_0x4502(const ReceiverVersionBlock& v)
{
    OLIXPacketOut* packet = BeginReport(0x4502);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    w.PutU8(v.platformHigh);
    w.PutU8(v.platformLow);
    w.PutU8(v.firmwareMajor);
    w.PutU8(v.firmwareMinor);
    w.PutU32(v.firmwareBuild);
    w.PutU8(v.firmwareMonth);
    w.PutU8(v.firmwareDay);
    w.PutU16(v.firmwareYear);
    w.PutU8(static_cast<uint8_t>(v.serviceMajor));
    w.PutU8(static_cast<uint8_t>(v.serviceMinor));
    w.PutU32(v.serviceBuild);
    w.PutU8(static_cast<uint8_t>(v.serviceMonth));
    w.PutU8(static_cast<uint8_t>(v.serviceDay));
    w.PutU16(static_cast<uint16_t>(v.serviceYear));
    w.PutBytes(nullptr, 16); // reserved
    return FinishReport(packet);
}

// Reports from the service's own clock and platform: the GPS time (0x41) and the power readings (0x53).
#include "Host/OLIXSvc/output/ZEMPReports.h"

#include "Host/OLIXSvc/core/HostManager.h"
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

OLIXPacketOut* CZEMPReports::GenTimeOfWeek_0x41(CTimeBase& timeBase)
{
    OLIXPacketOut* packet = BeginReport(0x41);
    if (!packet)
        return nullptr;
    // The time is read once, so time of week, week and leap seconds all come from the same
    // reading.
    const GPSTimeReading time = timeBase.GetGPSTime();
    CByteWriter& w = packet->Writer();
    w.PutFloat(static_cast<float>(time.timeOfWeek));
    w.PutU16(static_cast<uint16_t>(time.week));
    w.PutFloat(static_cast<float>(static_cast<uint32_t>(time.leapSeconds)));
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenHostReadings_0x53(CHostManager& host)
{
    float voltage, externalPower, current, charge, temperature, reserved;
    uint32_t chargeState, batteryPresent;
    // If the power status cannot be read, no packet is begun, so nothing is left half built.
    if (!host.GetPowerStatus(&voltage, &externalPower, &current, &charge, &temperature, &reserved, &chargeState,
                             &batteryPresent))
        return nullptr;
    OLIXPacketOut* packet = BeginReport(0x53);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    // Seven floats go out in this fixed order, with zeros in the fourth and sixth places.
    for (float value : {temperature, current, charge, 0.0f, externalPower, 0.0f, voltage})
        w.PutFloat(value);
    // The trailing bytes are two zeros, a constant 1, and then the low byte of the charge state.
    const uint8_t tail[] = {0, 0, 1, static_cast<uint8_t>(chargeState)};
    w.PutBytes(tail, sizeof tail);
    return FinishReport(packet);
}

// Signal levels, tracking state of one satellite and the measurement output settings.
#include "Host/OLIXSvc/output/ZEMPReports.h"

#include "Host/OLIXSvc/output/ZEMPFieldValues.h"
#include "Host/OLIXSvc/output/ZEMPMeasurementFields.h"
#include "Host/OLIXSvc/output/ZEMPPortOptions.h"
#include "Host/OLIXSvc/wire/OLIXPacketOut.h"

using namespace zempmeas;

OLIXPacketOut* CZEMPReports::GenSignalLevels_0x47(uint32_t selector, const MeasurementRecord* m)
{
    // Only selectors 0 and 1 are answered; any other selector, or a null record, gives no packet.
    if (!m || selector > 1)
        return nullptr;
    OLIXPacketOut* packet = BeginReport(0x47);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    uint8_t count = 0;
    // Count and the loop below use the same test, nonzero satellite number, so the count byte
    // matches the entries written.
    for (const ChannelBlock& entry : m->channels)
        count += entry.satelliteNumber != 0;
    w.PutU8(count);
    // Selector 0 reads the first signal, tracked with flag 0x40; selector 1 the second, with 0x01.
    const uint8_t signalCode = selector == 0 ? kFirstSignal : kSecondSignal;
    const uint32_t trackedFlag = selector == 0 ? 0x40 : 0x01;
    for (const ChannelBlock& entry : m->channels) {
        if (entry.satelliteNumber == 0)
            continue;
        w.PutU8(entry.satelliteNumber);
        // With newer framing each entry carries the system byte after the satellite number.
        if (m_newerFraming)
            w.PutU8(entry.system);
        // The level is the record's signalLevel times 0.1, made negative when the signal lacks its
        // tracked flag, and 0 without a record. E.g. 423 gives 42.3 if tracked and -42.3 if not.
        float level = 0.0f;
        if (const SignalRecord* record = RecordFor(entry, signalCode)) {
            level = static_cast<float>(record->signalLevel * 0.1);
            if (!(record->trackingFlags & trackedFlag))
                level = -level;
        }
        w.PutFloat(level);
    }
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenSatTracking_0x5C(uint32_t index, const MeasurementRecord* m)
{
    if (!m || index >= MeasurementRecord::kChannels)
        return nullptr;
    OLIXPacketOut* packet = BeginReport(0x5C);
    if (!packet)
        return nullptr;
    CByteWriter& w = packet->Writer();
    const ChannelBlock& entry = m->channels[index];
    const SignalRecord* first = RecordFor(entry, kFirstSignal);
    uint8_t status = 0;
    if (first)
        status = (first->trackingFlags & 0x40) ? 1 : (first->trackingFlags & 0x01) ? 2 : 0;
    w.PutU8(entry.satelliteNumber);
    if (m_newerFraming)
        w.PutU8(entry.system);
    w.PutU8(static_cast<uint8_t>(index * 8));
    w.PutU8(status);
    w.PutU8(entry.pageSends);
    w.PutFloat(status != 0 ? static_cast<float>(first->signalLevel * 0.1) : 0.0f);
    // The measurement time is sent multiplied by 0.001.
    w.PutFloat(static_cast<float>(m->measurementTime * 0.001));
    w.PutFloat(entry.elevation);
    w.PutFloat(entry.azimuth);
    const uint8_t tail[] = {0, 0, 0, 1};
    w.PutBytes(tail, sizeof tail);
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenMeasOutputMode_0x6E01(const ZEMPPortOptions& options)
{
    OLIXPacketOut* packet = BeginReport(0x6E01);
    if (!packet)
        return nullptr;
    packet->Writer().PutU8(options.measurementMode);
    // This form sends the interval in whole seconds, truncated (2500 ms gives 2); 0x6E05 sends the
    // full milliseconds.
    packet->Writer().PutU8(static_cast<uint8_t>(options.measurementInterval / 1000));
    return FinishReport(packet);
}

OLIXPacketOut* CZEMPReports::GenMeasOutputInterval_0x6E05(const ZEMPPortOptions& options)
{
    OLIXPacketOut* packet = BeginReport(0x6E05);
    if (!packet)
        return nullptr;
    packet->Writer().PutU8(options.measurementMode);
    packet->Writer().PutU32(options.measurementInterval);
    return FinishReport(packet);
}

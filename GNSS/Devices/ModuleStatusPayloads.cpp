/*
 * Writes each status and report packet's payload field by field, in declaration order, through the
 * chained Put calls of a PayloadWriter. Variable-length parts carry their count ahead of them
 * (satellites, error data, histogram bins, timers). The barometer and performance payloads choose
 * their layout by their sub-ID.
 */
#include "Devices/ModuleStatusPayloads.h"

namespace devices {

void SvSelectionPayload::Write(PayloadWriter& out) const
{
    // The satellite count goes out as a single byte, ahead of the {number, system} pairs.
    out.Put(status).Put(dimensionMode).Put(dgpsMode).Put(static_cast<uint8_t>(satellites.size()));
    for (const auto& [number, system] : satellites)
        out.Put(number).Put(system);
    out.Put(pdop).PutEach(dilutions);
}

void HealthPayload::Write(PayloadWriter& out) const
{
    out.PutEach(bytes).Put(word).Put(value1).Put(value2).Put(byte4);
}

void TrackStatusPayload::Write(PayloadWriter& out) const
{
    out.Put(header);
    // All 44 channel entries are written, used or not, so the payload's size is fixed.
    for (const Channel& ch : channels) {
        out.Put(ch.a).Put(ch.b).Put(ch.c).PutEach(ch.d).PutEach(ch.e).Put(ch.f);
        for (const auto& s : ch.sub)
            out.Put(s.g).Put(s.h).Put(s.i);
        out.PutEach(ch.j);
    }
}

void AckPayload::Write(PayloadWriter& out) const
{
    out.Put(command).Put(commandSubId).Put(status).Put(reason);
}

void LastCorrectionPayload::Write(PayloadWriter& out) const
{
    out.Put(stationId).Put(channel).Put(validity).Put(type).Put(subtype).Put(flag);
}

void ExtCorrectionPayload::Write(PayloadWriter& out) const
{
    out.Put(byteCount).Put(duration).Put(corrections).Put(carrier).Put(code).Put(reference).Put(custom).Put(type);
}

void BarometerPayload::Write(PayloadWriter& out) const
{
    // A sub-ID other than 0 or 1 writes an empty payload.
    if (subId == 0)
        out.Put(pressure);
    else if (subId == 1)
        out.Put(timeOfWeek).Put(pressure).Put(temperature);
}

void AltitudePayload::Write(PayloadWriter& out) const
{
    out.Put(altitude).Put(second).Put(flag);
}

void ErrorPayload::Write(PayloadWriter& out) const
{
    // The data's length goes out as two bytes before the text, and textFlag after it.
    out.Put(number).Put(kind).Put(task).Put(code).Put(static_cast<uint16_t>(data.size()));
    out.PutText(data).Put(textFlag);
}

void RfPowerPayload::Write(PayloadWriter& out) const
{
    out.Put(rf).Put(secondBand);
}

void PerformancePayload::Write(PayloadWriter& out) const
{
    out.Put(leading);
    if (subId == 0) {
        // Sub-ID 0 writes the bin count as four bytes, then every bin; any other sub-ID writes the
        // timers.
        out.Put(static_cast<uint32_t>(bins.size())).PutEach(std::span<const uint32_t>(bins));
        return;
    }
    out.Put(static_cast<uint8_t>(timers.size()));
    for (const Timer& t : timers) {
        // Each timer's name is preceded by its length in two bytes.
        out.Put(t.samples).Put(t.minimum).Put(t.maximum).Put(t.mean).Put(static_cast<uint16_t>(t.name.size()));
        out.PutText(t.name);
    }
}

} // namespace devices

/*
 * Serialises the full measurement packet in wire order. It writes the header and counts, the
 * status bytes, the clock entries and reference clock, then each channel block with its signal
 * map, signal records and second map.
 */
#include "Devices/ModuleMeasurementPayload.h"

namespace devices {

namespace {
void WriteSignal(PayloadWriter& out, const SignalRecord& s)
{
    out.Put(s.slot).Put(s.signalType).Put(s.signalValue).Put(s.offset1).Put(s.offset2).Put(s.trackingFlags);
    out.Put(s.level).Put(s.counter).Put(s.at28).Put(s.at29).Put(s.at30);
}

void WriteBlock(PayloadWriter& out, const ChannelBlock& b)
{
    // Each list's count goes out as one byte ahead of its entries. The reader learns the list
    // lengths only from these bytes, so they must match the vectors written after them.
    out.Put(b.channel).Put(b.satellite).Put(b.system).Put(static_cast<uint8_t>(b.signalMap.size()));
    for (const auto& [code, slot] : b.signalMap)
        out.Put(code).Put(slot);
    out.Put(b.slotCount).Put(static_cast<uint8_t>(b.signals.size()));
    for (const SignalRecord& s : b.signals)
        WriteSignal(out, s);
    out.Put(b.base2).Put(b.base1).Put(b.rate).Put(b.azimuth).Put(b.elevation).Put(b.word).Put(b.frequencyChannel);
    out.Put(b.carried1).Put(b.carried2).Put(static_cast<uint8_t>(b.secondMap.size()));
    for (const auto& [code, value] : b.secondMap)
        out.Put(code).Put(value);
    out.Put(b.at191).Put(b.at192).Put(b.at193);
}
} // namespace

void MeasurementPayload::Write(PayloadWriter& out) const
{
    // The block and clock counts come early, but the blocks themselves come last, after the
    // reference clock.
    out.Put(timeOfWeek).Put(static_cast<uint8_t>(blocks.size())).Put(static_cast<uint8_t>(clocks.size()));
    out.Put(valueA).Put(clockOffset).Put(valueB).Put(valueC).Put(measurementTime).Put(wordD).Put(week).Put(wordE);
    out.PutEach(status);
    for (const ClockEntry& c : clocks)
        out.Put(c.term).Put(c.second).Put(c.state);
    out.Put(referenceClock);
    for (const ChannelBlock& b : blocks)
        WriteBlock(out, b);
}

} // namespace devices

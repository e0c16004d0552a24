/*
 * Decodes, encodes and summarises the module's measurement packet in five forms chosen by sub-ID:
 * a full epoch, a compact mini epoch, and a header, block message and footer that split a full
 * epoch across packets. Each layout is one template walk shared by DecodeWith and EncodeWith.
 * Where the wire differs from the record (sparse signal maps, skipped channels, the mini block's
 * shared fields), the walk branches on Io::kDecoding. That way the decoder rebuilds the record and
 * the encoder derives the wire form from it. Describe builds one bounded line, adding per-system
 * counts of tracked signals for the full and block forms.
 */
#include "Host/OLIXSvc/module-protocol/MeasurementPacket.h"

#include "Host/OLIXSvc/module-protocol/PayloadIo.h"

namespace {

using Record = MeasurementRecord;

// Values match the sub-IDs, and GetLogName indexes its names by sub-ID minus 1.
enum SubId : uint32_t { eFull = 1, eMini = 2, eHeader = 3, eBlockMessage = 4, eFooter = 5 };

// Signal type codes under which the mini form enters its first and its second signal.
constexpr uint8_t kMiniFirstCodes[] = {1, 3};
// Only the first code of each list is read when encoding a mini block; decoding writes the slot
// under every code of both lists.
constexpr uint8_t kMiniSecondCodes[] = {2, 6};

bool IsMapSlot(int8_t slot) { return slot >= -1 && slot < ChannelBlock::kSlots; }

// 30 bytes; the type code goes first on the wire.
template <class Io, class S>
void WalkSignal(Io& io, S& s)
{
    io(s.signalType);
    io(s.signalValue);
    io(s.offset1);
    io(s.offset2);
    io(s.trackingFlags);
    io(s.signalLevel);
    io(s.counter);
    io(s.byte28);
    io(s.pageSendable);
    io(s.byte30);
}

// X pairs (code, slot) that set the signal map; the decoder starts from "not tracked". The
// encoder sends the tracked codes in order.
template <class Io, class B>
void WalkSignalMap(Io& io, B& b)
{
    if constexpr (Io::kDecoding) {
        // Codes not named by a pair must read as untracked, so the whole map is cleared before the
        // pairs.
        for (int8_t& slot : b.signalMap)
            slot = -1;
        uint8_t pairs = 0;
        io(pairs);
        io.Each(pairs, [&](size_t) {
            uint8_t code = 0;
            int8_t slot = 0;
            io(code);
            io(slot);
            // A code past the map or a slot out of range fails the walk; a repeated code simply
            // overwrites the earlier slot.
            if (code >= ChannelBlock::kSignalTypes || !IsMapSlot(slot))
                return io.Fail();
            b.signalMap[code] = slot;
        });
    } else {
        uint8_t pairs = 0;
        // The pair count must match what the loop below sends, so it counts exactly the entries
        // that loop does not skip.
        for (int8_t slot : b.signalMap)
            pairs += slot != -1;
        io(pairs);
        for (uint8_t code = 0; code < ChannelBlock::kSignalTypes; ++code) {
            if (b.signalMap[code] == -1)
                continue;
            if (!IsMapSlot(b.signalMap[code]))
                return io.Fail();
            io(code);
            io(b.signalMap[code]);
        }
    }
}

// Y pairs (code, value) that set the second map; the encoder sends the non-zero entries in order.
template <class Io, class B>
void WalkSecondMap(Io& io, B& b)
{
    if constexpr (Io::kDecoding) {
        uint8_t pairs = 0;
        io(pairs);
        // Unlike the signal map, nothing is cleared first: codes that no pair names keep whatever
        // the record held.
        io.Each(pairs, [&](size_t) {
            uint8_t code = 0;
            uint8_t value = 0;
            io(code);
            io(value);
            if (code >= ChannelBlock::kSignalTypes)
                return io.Fail();
            b.secondMap[code] = value;
        });
    } else {
        uint8_t pairs = 0;
        // Zero entries are never sent, so a decoded pair with value 0 disappears on re-encoding.
        for (uint8_t value : b.secondMap)
            pairs += value != 0;
        io(pairs);
        for (uint8_t code = 0; code < ChannelBlock::kSignalTypes; ++code) {
            if (b.secondMap[code] != 0) {
                io(code);
                io(b.secondMap[code]);
            }
        }
    }
}

// 42 + 2X + 31T + 2Y bytes.
template <class Io, class B>
void WalkChannelBlock(Io& io, B& b)
{
    io(b.satelliteNumber);
    io(b.system);
    WalkSignalMap(io, b);
    // slotCount is walked before the records so that each record's slot can be checked against it.
    io.Count(b.slotCount, ChannelBlock::kSlots);
    io.Count(b.signalRecordCount, ChannelBlock::kSlots);
    io.Each(b.signalRecordCount, [&](size_t i) {
        io(b.signalEntrySlots[i]);
        const int8_t slot = b.signalEntrySlots[i];
        // Each record names the slot it fills. With slotCount 2, an entry slot of 2 or -1 fails,
        // and two entries naming one slot leave the later signal there.
        if (slot < 0 || slot >= b.slotCount)
            return io.Fail();
        WalkSignal(io, b.signals[slot]);
    });
    io(b.baseValue2);
    io(b.baseValue1);
    io(b.rateValue);
    io(b.azimuth);
    io(b.elevation);
    io(b.word);
    io(b.frequencyChannel);
    io(b.carriedByte1);
    io(b.carriedByte2);
    WalkSecondMap(io, b);
    io(b.pageSystemBits);
    io(b.pageSends);
    io(b.byte193);
}

// `count` entries of channel number and block. Numbers rise strictly and stay below 44; each
// block lands in the slot of its number. The encoder sends the carried blocks.
template <class Io, class R>
void WalkChannelBlocks(Io& io, R& r, uint8_t count)
{
    if constexpr (Io::kDecoding) {
        int previous = -1;
        io.Each(count, [&](size_t) {
            uint8_t channel = 0;
            io(channel);
            // The Ok check stops at a failed read before channel is trusted. Channels must rise
            // strictly: 3 then 7 passes, while 7 then 3 or 3 then 3 fails, and 44 or more is
            // rejected.
            if (!io.Ok() || channel <= previous || channel >= Record::kChannels)
                return io.Fail();
            previous = channel;
            r.channels[channel].carried = true;
            WalkChannelBlock(io, r.channels[channel]);
        });
    } else {
        uint8_t carried = 0;
        for (const ChannelBlock& block : r.channels)
            carried += block.carried;
        // The count already walked must equal the blocks actually sent: channelCount 5 with 4
        // carried blocks fails before any block goes.
        if (carried != count)
            return io.Fail();
        for (uint8_t channel = 0; channel < Record::kChannels; ++channel) {
            if (r.channels[channel].carried) {
                io(channel);
                WalkChannelBlock(io, r.channels[channel]);
            }
        }
    }
}

// The epoch head of the full and header forms; the header adds the message count.
template <class Io, class R>
void WalkEpochHead(Io& io, R& r, bool header)
{
    io(r.timeOfWeek);
    io.Count(r.channelCount, Record::kChannels);
    if (header)
        io(r.messageCount);
    io.Count(r.clockEntryCount, Record::kClockEntries);
    io(r.valueA);
    io(r.clockOffset);
    io(r.valueB);
    io(r.valueC);
    io(r.measurementTime);
    io(r.wordD);
    io(r.gpsWeek);
    io(r.wordE);
    io(r.timeStatus);
    io(r.statusM1);
    io(r.statusM2);
    io(r.statusM3);
    io.Each(r.clockEntryCount, [&](size_t i) {
        io(r.clockEntries[i].term);
        io(r.clockEntries[i].second);
        io(r.clockEntries[i].state);
    });
    io(r.referenceClockSystem);
}

template <class Io, class R>
void WalkBlockMessage(Io& io, R& r)
{
    io(r.timeOfWeek);
    io.Count(r.blockMessageCount, Record::kBlocksPerMessage);
    io(r.blockMessageNumber);
    // When encoding, the carried-block check compares against this message's count, so the record
    // must carry exactly this message's blocks.
    WalkChannelBlocks(io, r, r.blockMessageCount);
}

// 47 bytes, 77 with a second signal. The first signal's base value is both base values and its
// offset is offset 2; the second signal's 32-bit value is both offsets, and 8 of its bytes are
// not kept (sent as zeros).
template <class Io, class B>
void WalkMiniBlock(Io& io, B& b)
{
    io(b.satelliteNumber);
    int8_t first = b.signalMap[kMiniFirstCodes[0]];
    int8_t second = b.signalMap[kMiniSecondCodes[0]];
    io(first);
    io(second);
    // The first signal must sit in slot 0 and the second must be untracked or a valid slot;
    // anything else fails, whether read from the wire or taken from the map.
    if (first != 0 || !IsMapSlot(second))
        return io.Fail();
    io(b.azimuth);
    io(b.elevation);
    io(b.rateValue);
    io(b.pageSends);
    io(b.carriedByte1);
    auto& firstSignal = b.signals[first];
    io(firstSignal.trackingFlags);
    io(firstSignal.signalLevel);
    io(b.baseValue1);
    io(firstSignal.offset2);
    io(firstSignal.signalValue);
    io(firstSignal.counter);
    // The wire omits these, so the decoder fills them: both base values equal, system 0, two
    // slots, and the map rebuilt from the two slots.
    if constexpr (Io::kDecoding) {
        b.baseValue2 = b.baseValue1;
        b.system = 0;
        b.slotCount = 2;
        b.signalRecordCount = 2;
        for (int8_t& slot : b.signalMap)
            slot = -1;
        for (uint8_t code : kMiniFirstCodes)
            b.signalMap[code] = first;
        for (uint8_t code : kMiniSecondCodes)
            b.signalMap[code] = second;
    }
    // -1 means no second signal, which ends the block at 47 bytes.
    if (second < 0)
        return;
    auto& secondSignal = b.signals[second];
    io(secondSignal.trackingFlags);
    io(secondSignal.signalLevel);
    uint32_t notKept[2] = {0, 0};
    // Decoding reads these 8 bytes into a local and drops them; encoding sends the zeros.
    io(notKept);
    io(secondSignal.offset1);
    io(secondSignal.signalValue);
    io(secondSignal.counter);
    if constexpr (Io::kDecoding)
        secondSignal.offset2 = secondSignal.offset1;
}

// 15 + 44 mini blocks, one per channel in order.
template <class Io, class R>
void WalkMini(Io& io, R& r)
{
    io(r.measurementTime);
    io(r.gpsWeek);
    io(r.clockOffset);
    io(r.timeStatus);
    if constexpr (Io::kDecoding) {
        // The mini form has no channel or clock counts on the wire, so the decoder sets all 44
        // channels and no clock entries.
        r.channelCount = Record::kChannels;
        r.clockEntryCount = 0;
    }
    // Every channel is walked in index order with no channel number, so block i is channel i.
    io.Each(Record::kChannels, [&](size_t i) { WalkMiniBlock(io, r.channels[i]); });
}

template <class Io, class R>
void WalkMeasurement(Io& io, R& r, uint32_t subId)
{
    // The header form walks only the epoch head and the footer only the time; block contents
    // travel in block-message packets.
    switch (subId) {
    case eFull:
        WalkEpochHead(io, r, false);
        WalkChannelBlocks(io, r, r.channelCount);
        break;
    case eMini:
        WalkMini(io, r);
        break;
    case eHeader:
        WalkEpochHead(io, r, true);
        break;
    case eBlockMessage:
        WalkBlockMessage(io, r);
        break;
    case eFooter:
        io(r.timeOfWeek);
        break;
    default:
        io.Fail();
    }
}

// Named signals of the summary, in its order.
struct NamedSignal {
    uint8_t code;
    const char* format;
    bool countsAsChannel; // in the "Chans" total
};
// The order here is the order of the summary's counts; only L1CA, G1C, B1 and E1 add to the
// channel total.
constexpr NamedSignal kNamedSignals[] = {
    {3, "L1CA:%d ", true}, {4, "L1C:%d ", false}, {24, "L1SAIF:%d ", false}, {6, "L2E:%d ", false},
    {7, "L2C:%d ", false}, {11, "G1C:%d ", true}, {12, "G1P:%d ", false}, {13, "G2C:%d ", false},
    {14, "G2P:%d ", false}, {21, "B1:%d ", true}, {16, "E1:%d ", true},
};
// The index is the block's system value; system values past 6 never print, and system 6 gets no
// opening text.
constexpr const char* kSystemOpenings[] = {"GPS( ", "SBAS( ", "GLN( ", "GAL( ", "QZSS( ", "BDS( ", ""};

// Appends formatted pieces to one bounded line; once a piece is cut the line reports -1.
class LineWriter {
public:
    LineWriter(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}

    template <class... Args>
    void Append(const char* format, Args... args)
    {
        if (m_length < 0)
            return;
        // Each piece starts where the last one ended and is given only the space left.
        const int written = FormatText(m_buffer + m_length, m_capacity - static_cast<size_t>(m_length), format, args...);
        m_length = written < 0 ? -1 : m_length + written;
    }
    int Length() const { return m_length; }

private:
    char* m_buffer;
    size_t m_capacity;
    int m_length = 0;
};

// Per system 0 to 6, how many blocks track each named signal; then the channel total.
void AppendSignalSummary(LineWriter& line, const Record& r)
{
    int channels = 0;
    for (uint8_t system = 0; system < std::size(kSystemOpenings); ++system) {
        int counts[std::size(kNamedSignals)] = {};
        bool any = false;
        for (const ChannelBlock& block : r.channels) {
            // Blocks with satellite number 0 count as empty and are skipped.
            if (block.satelliteNumber == 0 || block.system != system)
                continue;
            for (size_t s = 0; s < std::size(kNamedSignals); ++s) {
                // A non-negative map slot means the block tracks that signal. For example, a GPS
                // block tracking codes 3 and 7 adds one to L1CA and to L2C, and one to the channel
                // total.
                if (block.signalMap[kNamedSignals[s].code] >= 0) {
                    ++counts[s];
                    any = true;
                }
            }
        }
        if (!any)
            continue;
        line.Append("%s", kSystemOpenings[system]);
        for (size_t s = 0; s < std::size(kNamedSignals); ++s) {
            if (counts[s] > 0)
                line.Append(kNamedSignals[s].format, counts[s]);
            if (kNamedSignals[s].countsAsChannel)
                channels += counts[s];
        }
        line.Append("%s", ") ");
    }
    line.Append("Chans: %d ", channels);
}

} // namespace

int CMeasurementPacket::GetLogName(char* buffer, size_t capacity) const
{
    static constexpr const char* kNames[] = {"FullMeas", "MiniMeas", "FullMeasHdr", "FullMeasBlk", "FullMeasFtr"};
    // Sub-IDs 1 to 5 map to kNames[0] to kNames[4]; anything else is Unknown.
    const char* name = m_subId >= eFull && m_subId <= eFooter ? kNames[m_subId - 1] : "Unknown";
    return FormatText(buffer, capacity, "%s", name);
}

int CMeasurementPacket::Describe(char* buffer, size_t capacity) const
{
    const Record& r = m_record;
    LineWriter line(buffer, capacity);
    switch (m_subId) {
    case eFull:
        line.Append("Full Measurement Packet - meas: %u/%u ", r.measurementTime, static_cast<unsigned>(r.gpsWeek));
        AppendSignalSummary(line, r);
        break;
    case eMini:
        line.Append("%s", "Mini Measurement Packet");
        break;
    case eHeader:
        line.Append("Full Measurement Header - meas: %u/%u chans:%d msg:%d", r.measurementTime,
            static_cast<unsigned>(r.gpsWeek), r.channelCount, r.messageCount);
        break;
    case eBlockMessage:
        line.Append("Full Measurement Block #%d %2d ", r.blockMessageNumber, r.blockMessageCount);
        AppendSignalSummary(line, r);
        break;
    case eFooter:
        line.Append("Full Measurement Footer - meas: %u", r.timeOfWeek);
        break;
    default:
        line.Append("%s", "Unknown");
    }
    return line.Length();
}

bool CMeasurementPacket::DecodePayload(CByteReader& reader)
{
    return DecodeWith(reader, [&](auto& io) { WalkMeasurement(io, m_record, m_subId); });
}

bool CMeasurementPacket::EncodePayload(CByteWriter& writer) const
{
    return EncodeWith(writer, [&](auto& io) { WalkMeasurement(io, m_record, m_subId); });
}

double CarrierWavelength(uint8_t signalType, int8_t frequencyChannel)
{
    // Wavelength is c over frequency: code 3 at 1575.42 MHz gives about 0.1903 m.
    constexpr double kSpeedOfLight = 299792458.0;
    double megahertz = 0.0;
    switch (signalType) {
    case 3: case 4: case 5: case 16: megahertz = 1575.42; break;
    case 6: case 7: megahertz = 1227.6; break;
    case 9: case 17: megahertz = 1176.45; break;
    // The GLONASS codes scale with the frequency channel: code 11 with k = 1 is 1602.5625 MHz, and
    // with k = -7 it is 1598.0625 MHz.
    case 11: case 12: megahertz = 1602.0 + 0.5625 * frequencyChannel; break;
    case 13: case 14: megahertz = 1246.0 + 0.4375 * frequencyChannel; break;
    case 18: case 22: megahertz = 1207.14; break;
    case 19: megahertz = 1191.795; break;
    case 21: megahertz = 1561.098; break;
    case 23: megahertz = 1268.52; break;
    default: return 0.0;
    }
    return kSpeedOfLight / (megahertz * 1e6);
}

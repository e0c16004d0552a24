// The satellite sentences: GSA (satellites used, by system) and GSV (satellites in view, by set),
// and the talker chosen by the systems in use.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/output/NMEAFields.h"
#include "Host/OLIXSvc/output/NMEAOutputHandler.h"
#include "Host/OLIXSvc/output/NMEASentenceRules.h"

#include <cmath>

namespace {

// Used to turn the radians of elevation and azimuth into degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr uint32_t kListRoom[eNMEASystemCount] = {32, 39, 24, 36, 5, 30};

// The satellites of one epoch per system, each list held to its room: a satellite beyond it is left
// out rather than written over a neighbour.
template <class Entry>
struct SystemLists {
    // The row width of 39 is the largest entry of kListRoom, so every system's room fits.
    Entry entries[eNMEASystemCount][39];
    uint32_t counts[eNMEASystemCount] = {};

    void Add(uint32_t system, const Entry& entry)
    {
        // A system outside the enum is dropped, as is any entry past that system's room.
        if (system < eNMEASystemCount && counts[system] < kListRoom[system])
            entries[system][counts[system]++] = entry;
    }
};

void AddDop(CNMEAPacketOut& packet, float value)
{
    // NaN, negative and values from 10000 up print as an empty field instead of a number.
    if (std::isfinite(value) && value >= 0.0f && value < 10000.0f)
        NMEAAddField(packet, "%.1f", value);
    else
        NMEAAddField(packet);
}

// One system's GSA sentences: twelve satellites each, always at least one sentence.
void AddGSASentences(CNMEAPacketOut& packet, const char* talker, char mode, char fixLetter, const uint8_t* numbers,
    uint32_t count, const float dops[3], uint32_t systemId)
{
    uint32_t first = 0;
    // do-while: a count of 0 still writes one sentence with twelve empty satellite fields.
    // Example: 13 satellites give two sentences, the second with one number and eleven empty
    // fields.
    do {
        NMEABeginSentence(packet, talker, "GSA");
        NMEAAddField(packet, "%c", mode);
        NMEAAddField(packet, "%c", fixLetter);
        for (uint32_t i = first; i < first + 12; ++i) {
            if (i < count)
                NMEAAddField(packet, "%02u", unsigned{numbers[i]});
            else
                NMEAAddField(packet);
        }
        for (int i = 0; i < 3; ++i)
            AddDop(packet, dops[i]);
        // A systemId of 0 (version 1) adds no field, so the sentence ends after the three DOPs.
        if (systemId >= 1 && systemId <= 5)
            NMEAAddField(packet, "%1x", systemId);
        NMEAEndSentence(packet);
        first += 12;
    } while (first < count);
}

struct InView {
    uint8_t number;
    const ChannelBlock* block;
};

// Carrier-to-noise density in dB-Hz of the block's signal in a slot; negative when none is shown.
int SignalStrength(const ChannelBlock& block, bool secondFrequency)
{
    constexpr uint32_t kTracked = 0x01 | 0x02 | 0x20 | 0x40;
    // Slot 1 of the map is the signal shown by default; the second-frequency sets use slot 7, or
    // slot 2 when slot 7 is negative.
    int8_t slot = block.signalMap[1];
    if (secondFrequency)
        slot = block.signalMap[7] >= 0 ? block.signalMap[7] : block.signalMap[2];
    // Strength is shown only when all four tracking bits are set in the first signal.
    if (slot < 0 || slot >= ChannelBlock::kSlots || (block.signals[0].trackingFlags & kTracked) != kTracked)
        return -1;
    // Divides by ten, rounding half up: 425 gives 43 and 424 gives 42.
    return (block.signals[slot].signalLevel + 5) / 10;
}

void AddSatelliteBlock(CNMEAPacketOut& packet, const InView* satellite, bool secondFrequency)
{
    // A missing satellite still writes four empty fields, so every GSV sentence has four blocks.
    if (!satellite) {
        for (int i = 0; i < 4; ++i)
            NMEAAddField(packet);
        return;
    }
    const ChannelBlock& block = *satellite->block;
    NMEAAddField(packet, "%02u", unsigned{satellite->number});
    // Adding 0.5 before the int cast rounds to the nearest degree; the result is then clamped to
    // 0..90.
    const double elevation = block.elevation * kDegreesPerRadian + 0.5;
    if (std::isfinite(elevation) && std::fabs(elevation) < 1e6) {
        const int degrees = static_cast<int>(elevation);
        NMEAAddField(packet, "%02d", degrees < 0 ? 0 : degrees > 90 ? 90 : degrees);
    } else {
        NMEAAddField(packet);
    }
    const double azimuth = block.azimuth * kDegreesPerRadian + 0.5;
    if (std::isfinite(azimuth) && azimuth > -360.0 && azimuth < 720.0) {
        const int degrees = static_cast<int>(azimuth);
        // Negative degrees are wrapped by adding 360: -28 becomes 332.
        NMEAAddField(packet, "%03d", degrees < 0 ? degrees + 360 : degrees);
    } else {
        NMEAAddField(packet);
    }
    const int strength = SignalStrength(block, secondFrequency);
    if (strength >= 0)
        NMEAAddField(packet, "%02d", strength);
    else
        NMEAAddField(packet);
}

// One set's sentences. The GPS and SBAS set passes SBAS as `tail`: it starts a sentence of its own
// and the numbering runs on.
void AddGSVSet(CNMEAPacketOut& packet, const char* talker, const InView* head, uint32_t headCount, const InView* tail,
    uint32_t tailCount, bool secondFrequency, uint32_t signalId)
{
    // Each list is rounded up to whole sentences of four. Example: 9 GPS and 2 SBAS give 3 + 1 = 4
    // sentences, numbered 1 to 4, each showing 11 in view. Two empty lists give no sentence.
    const uint32_t total = (headCount + 3) / 4 + (tailCount + 3) / 4;
    uint32_t number = 1;
    for (const auto& [list, count] : {std::pair{head, headCount}, std::pair{tail, tailCount}}) {
        for (uint32_t first = 0; first < count; first += 4, ++number) {
            NMEABeginSentence(packet, talker, "GSV");
            NMEAAddField(packet, "%u", total);
            NMEAAddField(packet, "%u", number);
            NMEAAddField(packet, "%02u", headCount + tailCount);
            for (uint32_t i = first; i < first + 4; ++i)
                AddSatelliteBlock(packet, i < count ? &list[i] : nullptr, secondFrequency);
            // A signalId of 0 writes no signal field.
            if (signalId != 0)
                NMEAAddField(packet, "%1x", signalId);
            NMEAEndSentence(packet);
        }
    }
}

} // namespace

const char* CNMEAOutputHandler::SelectTalker(const NMEAEpochContext& context)
{
    const PositionFix* fix = NMEAFixOf(context);
    // Without a valid fix with used satellites, the mixed talker is used.
    if (!context.m_FixValid || !fix || fix->usedCount == 0)
        return "GN";
    uint32_t seen = 0;
    // One bit per system; any system value of 8 or more shares bit 7.
    for (uint32_t i = 0; i < fix->usedCount && i < PositionFix::kSatelliteRoom; ++i)
        seen |= 1u << (fix->usedSystems[i] < 8 ? fix->usedSystems[i] : 7);
    // A specific talker is chosen only when every used satellite is from one listed system. SBAS
    // alone, or GPS with SBAS, gives "GN".
    switch (seen) {
    case 1u << eNMEASystemGps: return "GP";
    case 1u << eNMEASystemGlonass: return "GL";
    case 1u << eNMEASystemGalileo: return "GA";
    case 1u << eNMEASystemQzss: return "QZ";
    case 1u << eNMEASystemBeidou: return "BD";
    default: return "GN";
    }
}

CNMEAPacketOut* CNMEAOutputHandler::MakeGSA(const NMEAEpochContext& context, const NMEAPortOptions& options,
    const ConfigRecord* config)
{
    CNMEAPacketOut* packet = GetFreePacket();
    if (!packet)
        return nullptr;
    // 'A' only for a config with position mode 3; a null config gives 'M'.
    const char mode = config && config->positionMode == 3 ? 'A' : 'M';
    const PositionFix* fix = NMEAFixOf(context);
    char fixLetter = '1';
    // The DOPs of the SV selection are the fallback; a valid fix replaces them with its own
    // dilutions.
    float dops[3] = {context.m_SVSelection.pdop, context.m_SVSelection.dilution2, context.m_SVSelection.dilution3};
    SystemLists<uint8_t> lists;
    if (context.m_FixValid && fix) {
        // Solution flag 1 gives '3' and 0 gives '2'; any other value, like no valid fix, gives
        // '1'.
        fixLetter = fix->solutionFlag == 1 ? '3' : fix->solutionFlag == 0 ? '2' : '1';
        for (int i = 0; i < 3; ++i)
            dops[i] = fix->dilutions[i];
        for (uint32_t i = 0; i < fix->usedCount && i < PositionFix::kSatelliteRoom; ++i)
            lists.Add(fix->usedSystems[i],
                static_cast<uint8_t>(NMEASatelliteNumber(fix->usedSystems[i], fix->usedNumbers[i])));
    }
    const uint32_t version = options.Version();
    const char* talker = SelectTalker(context);
    struct Order {
        NMEASystem system;
        uint32_t minimumVersion;
        uint32_t systemId;
    };
    static constexpr Order kOrder[] = {{eNMEASystemGps, 1, 1}, {eNMEASystemSbas, 1, 1}, {eNMEASystemGlonass, 1, 2},
        {eNMEASystemGalileo, 2, 3}, {eNMEASystemBeidou, 3, 4}, {eNMEASystemQzss, 3, 5}};
    for (const Order& o : kOrder) {
        const uint32_t count = lists.counts[o.system];
        // Systems newer than the port's version are skipped. An empty system is skipped too,
        // except GPS, which always writes at least one sentence.
        if (version < o.minimumVersion || (count == 0 && o.system != eNMEASystemGps))
            continue;
        AddGSASentences(*packet, talker, mode, fixLetter, lists.entries[o.system], count, dops,
            version >= 2 ? o.systemId : 0);
    }
    return packet;
}

CNMEAPacketOut* CNMEAOutputHandler::MakeGSV(const NMEAEpochContext&, const NMEAPortOptions& options,
    const MeasurementRecord* measurement)
{
    // Without a measurement, no packet is taken from the pool.
    if (!measurement)
        return nullptr;
    CNMEAPacketOut* packet = GetFreePacket();
    if (!packet)
        return nullptr;
    SystemLists<InView> lists;
    for (const ChannelBlock& block : measurement->channels)
        if (block.satelliteNumber != 0)
            lists.Add(block.system,
                {static_cast<uint8_t>(NMEASatelliteNumber(block.system, block.satelliteNumber)), &block});
    const uint32_t version = options.Version();
    // Second-frequency sets need version 2 or higher and option bit 0x20.
    const bool second = version >= 2 && (options.m_Options & NMEAPortOptions::kSecondFrequencySets);
    const auto& e = lists.entries;
    const auto& n = lists.counts;
    // Version 1 passes 0, so its GSV sentences carry no signal id.
    const uint32_t firstId = version >= 2 ? 1 : 0;
    AddGSVSet(*packet, "GP", e[eNMEASystemGps], n[eNMEASystemGps], e[eNMEASystemSbas], n[eNMEASystemSbas], false, firstId);
    if (second)
        AddGSVSet(*packet, "GP", e[eNMEASystemGps], n[eNMEASystemGps], nullptr, 0, true, 4);
    AddGSVSet(*packet, "GL", e[eNMEASystemGlonass], n[eNMEASystemGlonass], nullptr, 0, false, firstId);
    if (second)
        AddGSVSet(*packet, "GL", e[eNMEASystemGlonass], n[eNMEASystemGlonass], nullptr, 0, true, 3);
    if (version >= 2)
        AddGSVSet(*packet, "GA", e[eNMEASystemGalileo], n[eNMEASystemGalileo], nullptr, 0, false, 7);
    if (version >= 3) {
        AddGSVSet(*packet, "QZ", e[eNMEASystemQzss], n[eNMEASystemQzss], nullptr, 0, false, 1);
        if (options.m_Options & NMEAPortOptions::kSecondFrequencySets)
            AddGSVSet(*packet, "QZ", e[eNMEASystemQzss], n[eNMEASystemQzss], nullptr, 0, true, 5);
        AddGSVSet(*packet, "BD", e[eNMEASystemBeidou], n[eNMEASystemBeidou], nullptr, 0, false, 1);
    }
    if (packet->GetLength() == 0) { // no satellite in view: nothing to send
        // The packet is released back to the pool so it is not held when nothing is returned.
        packet->References().Release();
        return nullptr;
    }
    return packet;
}

/*
 * Serialises the module's setting records in the order their fields go out, and reads
 * configuration commands back: Take parses into a copy and assigns it only once the whole payload
 * matched the form, so a bad command leaves the stored settings untouched.
 */
#include "Devices/ModuleConfigPayloads.h"

#include "Devices/ModulePayloadReader.h"

#include <cmath>

namespace devices {

namespace {
// The mini form carries each mask as an unsigned count of hundredths (of a degree for the
// elevation). The module keeps its masks in hundredths, so it rounds: a mask it was given in the
// mini form goes back unchanged.
uint16_t Hundredths(double value)
{
    return static_cast<uint16_t>(std::lround(value * 100.0));
}
// The elevation mask is held in radians, but the mini form carries degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;
} // namespace

void ConfigPayload::Write(PayloadWriter& out) const
{
    out.Put(reason);
    if (subId == kMini) {
        // Example: an elevation mask of 0.0872665 rad is 5 degrees and goes out as 500, and a
        // signal mask of 28.5 goes out as 2850.
        out.Put(Hundredths(elevationMask * kDegreesPerRadian)).Put(Hundredths(signalMask)).Put(Hundredths(pdopMask));
        out.Put(ageLimit0).Put(bytes92to95[0]).Put(bytes317to319[0]).Put(bytes317to319[1]);
        // Bytes 60 to 65, then byte 78 (index 18).
        out.PutEach(std::span<const uint8_t>(bytes60to90, 6)).Put(bytes60to90[78 - 60]);
        return;
    }
    // Bytes 93 to 95 go here; byte 92 follows later, with the age limits.
    out.PutEach(bytes60to90).PutEach(std::span<const uint8_t>(bytes92to95 + 1, 3)).Put(wordA);
    std::vector<uint8_t> cells;
    for (uint8_t r = 0; r < 7; ++r)
        for (uint8_t c = 0; c < 26; ++c)
            if (table[r][c] != 0)
                cells.insert(cells.end(), {r, c, table[r][c]});
    // Only non-zero cells go out, as (row, column, value) triples after their count; there are 182
    // cells at most, so the count fits a byte.
    out.Put(static_cast<uint8_t>(cells.size() / 3)).PutEach(std::span<const uint8_t>(cells));
    out.Put(doubleSetting).Put(wordB).PutEach(shorts).Put(ageLimit0).Put(ageLimit7).Put(bytes92to95[0]);
    out.PutEach(bytes317to319).Put(byte336).Put(elevationMask).Put(float1).Put(signalMask).Put(pdopMask);
    out.PutEach(floats4to8).PutEach(floats9to12).Put(byte345);
}

bool ConfigPayload::Take(uint8_t form, std::span<const uint8_t> payload)
{
    PayloadReader in(payload);
    // A mini form starts from the current settings, so the fields it lacks keep their values.
    ConfigPayload taken = *this;
    // Keeps this record's own sub-ID rather than the command's form.
    taken.subId = subId;
    if (form == kMini) {
        uint16_t elevation = 0, signal = 0, pdop = 0;
        in.Get(taken.reason).Get(elevation).Get(signal).Get(pdop).Get(taken.ageLimit0).Get(taken.bytes92to95[0]);
        in.Get(taken.bytes317to319[0]).Get(taken.bytes317to319[1]);
        in.GetEach(std::span<uint8_t>(taken.bytes60to90, 6)).Get(taken.bytes60to90[78 - 60]);
        // Converts back from hundredths of a degree: 500 gives about 0.08727 rad.
        taken.elevationMask = static_cast<float>(elevation / (100.0 * kDegreesPerRadian));
        taken.signalMask = signal / 100.0f;
        taken.pdopMask = pdop / 100.0f;
    } else if (form == kFull) {
        // A full form starts from defaults, so table cells it does not list are zero.
        taken = ConfigPayload{};
        taken.subId = subId;
        uint8_t cells = 0;
        in.Get(taken.reason).GetEach(std::span<uint8_t>(taken.bytes60to90)).GetEach(std::span<uint8_t>(taken.bytes92to95 + 1, 3));
        in.Get(taken.wordA).Get(cells);
        for (uint8_t n = 0; n < cells; ++n) {
            uint8_t row = 0, column = 0, value = 0;
            in.Get(row).Get(column).Get(value);
            // A cell outside the 7 by 26 table rejects the whole command.
            if (row >= 7 || column >= 26)
                return false;
            taken.table[row][column] = value;
        }
        in.Get(taken.doubleSetting).Get(taken.wordB).GetEach(std::span<int16_t>(taken.shorts)).Get(taken.ageLimit0);
        in.Get(taken.ageLimit7).Get(taken.bytes92to95[0]).GetEach(std::span<uint8_t>(taken.bytes317to319));
        in.Get(taken.byte336).Get(taken.elevationMask).Get(taken.float1).Get(taken.signalMask).Get(taken.pdopMask);
        in.GetEach(std::span<float>(taken.floats4to8)).GetEach(std::span<float>(taken.floats9to12)).Get(taken.byte345);
    } else {
        return false;
    }
    if (!in.Whole())
        return false;
    *this = taken;
    return true;
}

void DgpsConfigPayload::Write(PayloadWriter& out) const
{
    out.Put(reason).Put(stationId).Put(source).Put(byte7).Put(byte10).PutEach(sbas).Put(byte50).Put(byte51);
}

void FeatureConfigPayload::Write(PayloadWriter& out) const
{
    out.Put(reason).Put(egps).Put(barometer);
}

void SvMaskPayload::Write(PayloadWriter& out) const
{
    out.Put(system).Put(static_cast<uint8_t>(masks.size())).PutEach(std::span<const uint8_t>(masks));
}

void AntennaConfigPayload::Write(PayloadWriter& out) const
{
    out.Put(reason).Put(value).Put(byte);
}

} // namespace devices

#include "Devices/ModuleConfigPayloads.h"

namespace devices {

namespace {
// The mini form carries each mask as an unsigned count of hundredths (of a degree for the
// elevation), cut towards zero.
uint16_t Hundredths(double value)
{
    return static_cast<uint16_t>(value * 100.0);
}
constexpr double kDegreesPerRadian = 57.29577951308232;
} // namespace

void ConfigPayload::Write(PayloadWriter& out) const
{
    out.Put(reason);
    if (subId == kMini) {
        out.Put(Hundredths(elevationMask * kDegreesPerRadian)).Put(Hundredths(signalMask)).Put(Hundredths(pdopMask));
        out.Put(ageLimit0).Put(bytes92to95[0]).Put(bytes317to319[0]).Put(bytes317to319[1]);
        out.PutEach(std::span<const uint8_t>(bytes60to90, 6)).Put(bytes60to90[78 - 60]);
        return;
    }
    out.PutEach(bytes60to90).PutEach(std::span<const uint8_t>(bytes92to95 + 1, 3)).Put(wordA);
    std::vector<uint8_t> cells;
    for (uint8_t r = 0; r < 7; ++r)
        for (uint8_t c = 0; c < 26; ++c)
            if (table[r][c] != 0)
                cells.insert(cells.end(), {r, c, table[r][c]});
    out.Put(static_cast<uint8_t>(cells.size() / 3)).PutEach(std::span<const uint8_t>(cells));
    out.Put(doubleSetting).Put(wordB).PutEach(shorts).Put(ageLimit0).Put(ageLimit7).Put(bytes92to95[0]);
    out.PutEach(bytes317to319).Put(byte336).Put(elevationMask).Put(float1).Put(signalMask).Put(pdopMask);
    out.PutEach(floats4to8).PutEach(floats9to12).Put(byte345);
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

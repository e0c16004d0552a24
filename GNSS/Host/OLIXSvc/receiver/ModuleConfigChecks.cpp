#include "Host/OLIXSvc/receiver/ModuleConfigRules.h"

namespace {

constexpr uint32_t kSbasSystem = 1;

// An integer field above `max` becomes `replacement`.
void AtMost(uint8_t& field, unsigned max, uint8_t replacement)
{
    if (field > max)
        field = replacement;
}

// A field outside the closed range [low, high] becomes `replacement`; so does a float that is not
// a number, which fails both comparisons.
template <class T>
void Within(T& field, T low, T high, T replacement)
{
    if (!(field >= low && field <= high))
        field = replacement;
}

} // namespace

// Each rule reads only the field it writes, so their order changes nothing.
void ValidateConfig(CConfigPacket& config)
{
    ConfigRecord& c = config.GetRecord();
    AtMost(c.positionMode, 7, 3);
    AtMost(c.dgpsMode, 5, 0);
    AtMost(c.operatingParameter, 5, 1);
    Within(c.elevationMask, 0.0f, 1.5707964f, 0.08726646f); // up to pi/2, else 5 degrees
    Within(c.signalMask, 10.0f, 60.0f, 24.0f);
    Within(c.pdopMask, 0.0f, 100.0f, 99.0f);
    Within(c.floatSetting4, 0.0f, 100.0f, 5.0f);
    c.Byte<85>() = c.Byte<87>() = 0;
    if (static_cast<uint16_t>(c.shortSettings[0]) > 2048) // field 52 counts as unsigned
        c.shortSettings[0] = 256;
    c.floatSettings5to8[0] = 5.0e-6f;
    c.floatSettings5to8[1] = 0.98f;
    AtMost(c.Byte<63>(), 6, 1);
    AtMost(c.Byte<64>(), 6, 0);
    AtMost(c.Byte<65>(), 1, 1);
    c.Byte<66>() = 10;
    c.shortSettings[1] = 500;
    c.Byte<67>() = 0;
    c.Byte<68>() = 1;
    AtMost(c.Byte<69>(), 1, 0);
    AtMost(c.Byte<70>(), 3, 1);
    c.Byte<71>() = 0;
    AtMost(c.Byte<72>(), 20, 2);
    AtMost(c.Byte<73>(), 20, 2);
    c.Byte<74>() = 1;
    c.Byte<75>() = 0;
    c.Byte<84>() = 1;
    AtMost(c.Byte<76>(), 44, 44);
    if (c.wordSettingA > 1) // field 96 counts as signed: below 0 or above 1
        c.wordSettingA = 0;
    AtMost(c.Byte<77>(), 2, 2);
    AtMost(c.Byte<78>(), 5, 3);
    c.floatSettings5to8[2] = 8.0f;
    c.Byte<80>() = 0;
    AtMost(c.Byte<83>(), 1, 0);
    AtMost(c.Byte<81>(), 1, 0);
    AtMost(c.Byte<82>(), 4, 4);
    c.wordSettingB = 0;
    for (int16_t& limit : c.correctionAgeLimits)
        Within<int16_t>(limit, 0, 3600, 60);
    c.Byte<86>() = 0;
    c.shortSettings[2] = 0;
    c.shortSettings[3] = 500;
    AtMost(c.Byte<88>(), 1, 1);
    Within(c.doubleSetting, 0.0, 100.0, 100.0);
    AtMost(c.Byte<89>(), 60, 0);
    for (auto& row : c.settingTable)
        for (uint8_t& cell : row)
            AtMost(cell, 32, 0);
    c.Byte<90>() = c.Byte<91>() = 0;
    AtMost(c.Byte<92>(), 1, 1);
    c.Byte<93>() = 16;
    c.Byte<94>() = 1;
    Within(c.floatSettings5to8[3], 0.0f, 100.0f, 5.15f);
    AtMost(c.Byte<317>(), 1, 1);
    AtMost(c.Byte<318>(), 1, 1);
    AtMost(c.Byte<319>(), 6, 0);
    c.byte336 = 1;
    AtMost(c.Byte<95>(), 1, 0);
    AtMost(c.byte345, 1, 1);
    Within(c.floatSettings9to12[0], 0.0f, 6.0f, 2.0f);
    for (int i = 1; i < 4; ++i)
        Within(c.floatSettings9to12[i], 0.0f, 6.0f, 1.0f);
    c.Byte<103>() = 1;
}

void ValidateDGPSConfig(CDGPSConfigPacket& dgps, CConfigPacket* storedConfig)
{
    DGPSConfigRecord& d = dgps.GetRecord();
    if (d.source != 0 && d.source != 3 && d.source != 4 && d.source != 255)
        d.source = 0;
    for (uint8_t& satellite : d.sbasSatellites) {
        if ((satellite & 0x7F) > 4)
            satellite = 3;
        satellite |= 0x80;
    }
    if (storedConfig)
        storedConfig->GetRecord().byte336 = 1;
}

void ValidateFeatureConfig(CFeatureConfigPacket& features)
{
    FeatureConfigRecord& f = features.GetRecord();
    AtMost(f.barometerSwitch, 1, 1);
    AtMost(f.egpsSwitch, 1, 0);
}

// Every one of the 39 enable bytes is checked, also those beyond the count.
void ValidateSVMask(CSVMaskPacket& mask, uint32_t system)
{
    SVMaskRecord& m = mask.GetRecord();
    AtMost(m.system, 7, 0);
    if (const uint8_t count = SVMaskSatelliteCount(system))
        m.count = count;
    const bool sbas = system == kSbasSystem;
    for (uint8_t& enable : m.masks)
        if (sbas ? (enable & 0x7F) > 3 : enable > 2)
            enable = 0;
}

#pragma once
// Satellite systems as the module numbers them and as ZEMP clients do, with each system's range of
// satellite numbers.
#include <cstdint>

namespace zempsys {

constexpr uint8_t kModuleGps = 0;
constexpr uint8_t kModuleSbas = 1;
constexpr uint8_t kModuleGlonass = 2;
constexpr uint8_t kModuleGalileo = 3;
constexpr uint8_t kModuleQzss = 4;
constexpr uint8_t kModuleBeidou = 5;
constexpr uint8_t kModuleLastSystem = kModuleBeidou;
constexpr uint8_t kModuleSystems = 6;

// The ZEMP system code of a module system; 0 for a code the module does not define.
inline uint8_t ZEMPCode(uint8_t moduleSystem)
{
    constexpr uint8_t kCodes[kModuleSystems] = {1, 4, 3, 2, 5, 6};
    return moduleSystem < kModuleSystems ? kCodes[moduleSystem] : 0;
}

// First and last satellite number of a module system.
struct SatelliteRange {
    uint8_t first;
    uint8_t last;
    bool Contains(uint32_t number) const { return number >= first && number <= last; }
    uint32_t Count() const { return last - first + 1u; }
};

inline SatelliteRange RangeOf(uint8_t moduleSystem)
{
    constexpr SatelliteRange kRanges[kModuleSystems] = {{1, 32}, {120, 158}, {1, 24}, {1, 36}, {193, 197}, {1, 30}};
    return moduleSystem < kModuleSystems ? kRanges[moduleSystem] : SatelliteRange{1, 0};
}

} // namespace zempsys

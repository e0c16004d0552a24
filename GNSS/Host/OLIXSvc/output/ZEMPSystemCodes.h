#pragma once
// Satellite systems as fixes and measurements number them (0 GPS, 1 SBAS, 2 GLONASS, 3 Galileo,
// 4 QZSS, 5 BeiDou) and the codes ZEMP clients know them by.
#include <cstdint>

namespace zempsys {

constexpr uint8_t kGps = 0;
constexpr uint8_t kSbas = 1;
constexpr uint8_t kGlonass = 2;
constexpr uint8_t kGalileo = 3;
constexpr uint8_t kQzss = 4;
constexpr uint8_t kBeidou = 5;
constexpr uint8_t kSystems = 6;

// The ZEMP system code of a system; 0 for a number that names none.
inline uint8_t ZEMPCode(uint8_t system)
{
    constexpr uint8_t kCodes[kSystems] = {1, 4, 3, 2, 5, 6};
    return system < kSystems ? kCodes[system] : 0;
}

} // namespace zempsys

#include "Host/OLIXSvc/comms/ZEMPPacketIds.h"

#include <initializer_list>

namespace {

constexpr uint64_t Lows(std::initializer_list<int> lows)
{
    uint64_t mask = 0;
    for (int low : lows)
        mask |= uint64_t{1} << low;
    return mask;
}

// One group of long ids {prefix, low byte} and their 16-bit forms {newer high byte, low byte + shift}.
struct IdGroup {
    uint32_t longPrefix; // the long id without its low byte
    uint64_t lows;       // the low bytes of the group (all below 64)
    uint32_t newerHigh;
    uint32_t lowShift;
    uint32_t fixedLongId; // 0, or the one long id that every newer id of the high byte maps back to
};

constexpr IdGroup kGroups[] = {
    {0x8F93, Lows({6, 7}), 0x90, 0, 0},
    {0x8EA4, Lows({0, 1, 2, 5, 6}), 0x92, 0, 0},
    {0x8FA4, Lows({0, 1, 2, 5, 6}), 0x93, 0, 0},
    {0x8EB1, Lows({0, 2, 3}), 0x94, 0, 0},
    {0x8FB1, Lows({0, 1, 2, 3}), 0x95, 0, 0},
    {0x8EA5, Lows({0}), 0x96, 0, 0},
    {0x8FA5, Lows({0}), 0x97, 0, 0},
    {0x8FB2, Lows({0, 1}), 0x97, 2, 0},
    {0x8EC0, Lows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x20}), 0x98, 0, 0x8EC0FF},
    {0x8FC0, Lows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x20}), 0x99, 0, 0x8FC0FF},
    {0x8EA3, Lows({0, 1, 2, 3, 4, 5, 6, 7}), 0x9A, 0, 0x8EA3FF},
    {0x8FA3, Lows({0, 1, 2, 3, 4, 5, 6, 7}), 0x9B, 0, 0x8FA3FF},
};

bool InGroup(const IdGroup& group, uint32_t low)
{
    return low < 64 && (group.lows >> low & 1) != 0;
}

} // namespace

uint32_t ToZEMPv2PacketId(uint32_t id)
{
    for (const IdGroup& group : kGroups)
        if (id >> 8 == group.longPrefix && InGroup(group, id & 0xFF))
            return group.newerHigh << 8 | ((id & 0xFF) + group.lowShift);
    return id;
}

uint32_t FromZEMPv2PacketId(uint32_t id)
{
    if (id > 0xFFFF)
        return id;
    const uint32_t high = id >> 8;
    const uint32_t low = id & 0xFF;
    for (const IdGroup& group : kGroups) {
        if (group.newerHigh != high)
            continue;
        if (group.fixedLongId != 0)
            return group.fixedLongId;
        if (low >= group.lowShift && InGroup(group, low - group.lowShift))
            return group.longPrefix << 8 | (low - group.lowShift);
    }
    return id;
}

// ALM: one GPS almanac in the broadcast scale factors, as hexadecimal fields.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"
#include "Host/OLIXSvc/output/NMEAFields.h"
#include "Host/OLIXSvc/output/NMEAOutputHandler.h"

#include <cmath>

namespace {

// A value scaled to its broadcast integer, truncated toward zero and cut to its low `bits`.
unsigned long Scaled(double value, double scale, uint32_t bits)
{
    // The product is truncated toward zero before masking, so a negative value comes out as its
    // two's complement in the field width. For example, eccentricity 0.01 times 2^21 is 20971.52,
    // giving 20971, or 51eb, while -1 with 16 bits gives ffff.
    return static_cast<unsigned long>(static_cast<uint64_t>(NMEATruncate(value * scale)) & ((1ull << bits) - 1));
}

} // namespace

// Returns null when no pool packet is free. Otherwise it returns the packet whose reference
// GetFreePacket took, and the caller must send or release it.
CNMEAPacketOut* CNMEAOutputHandler::MakeALM(const AlmanacRecord& almanac)
{
    CNMEAPacketOut* packet = GetFreePacket();
    if (!packet)
        return nullptr;
    const KeplerAlmanac& k = almanac.kepler;
    NMEABeginSentence(*packet, "GP", "ALM");
    NMEAAddField(*packet, "1");
    NMEAAddField(*packet, "1");
    NMEAAddField(*packet, "%02u", unsigned{almanac.satelliteNumber});
    // A nonpositive almanac time marks an empty almanac: the week is written as 0 and the eleven
    // orbit and clock fields are left empty, so both forms have the same field count.
    if (k.almanacTimeValue > 0.0f) {
        // Angles are held in radians; multiplying by 1/pi gives semicircles, the unit the scale
        // factors below apply to.
        const double semicircles = 1.0 / M_PI;
        NMEAAddField(*packet, "%d", int{k.week});
        NMEAAddField(*packet, "%02x", unsigned{k.health & 0xFFu});
        NMEAAddField(*packet, "%04lx", Scaled(k.eccentricity, std::ldexp(1.0, 21), 16));
        NMEAAddField(*packet, "%02lx", Scaled(k.referenceTime, std::ldexp(1.0, -12), 8));
        // Inclination is written as its difference from 0.3 semicircles before scaling.
        NMEAAddField(*packet, "%04lx", Scaled(k.inclination * semicircles - 0.3, std::ldexp(1.0, 19), 16));
        NMEAAddField(*packet, "%04lx", Scaled(k.rateOfRightAscension * semicircles, std::ldexp(1.0, 38), 16));
        NMEAAddField(*packet, "%06lx", Scaled(k.sqrtSemiMajorAxis, std::ldexp(1.0, 11), 24));
        NMEAAddField(*packet, "%06lx", Scaled(k.rightAscension * semicircles, std::ldexp(1.0, 23), 24));
        NMEAAddField(*packet, "%06lx", Scaled(k.argumentOfPerigee * semicircles, std::ldexp(1.0, 23), 24));
        NMEAAddField(*packet, "%06lx", Scaled(k.meanAnomaly * semicircles, std::ldexp(1.0, 23), 24));
        NMEAAddField(*packet, "%03lx", Scaled(k.clockBias, std::ldexp(1.0, 20), 12));
        NMEAAddField(*packet, "%03lx", Scaled(k.clockDrift, std::ldexp(1.0, 38), 12));
    } else {
        NMEAAddField(*packet, "0");
        for (int i = 0; i < 11; ++i)
            NMEAAddField(*packet);
    }
    NMEAEndSentence(*packet);
    return packet;
}

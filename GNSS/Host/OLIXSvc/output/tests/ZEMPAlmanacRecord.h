#pragma once
// A Keplerian almanac whose orbit values all differ, so that two of them swapped in a report show.
#include "Host/OLIXSvc/module-protocol/ModulePayloads.h"

inline void FillKeplerOrbit(KeplerAlmanac& k)
{
    k.eccentricity = 0.01f;
    k.referenceTime = 61440.0f;
    k.inclination = 0.3f;
    k.rateOfRightAscension = -8e-9f;
    k.sqrtSemiMajorAxis = 5153.6f;
    k.rightAscension = 1.1f;
    k.argumentOfPerigee = 0.7f;
    k.meanAnomaly = -2.5f;
    k.clockBias = 1e-4f;
    k.clockDrift = -1e-11f;
}

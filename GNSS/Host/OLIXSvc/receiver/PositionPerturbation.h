#pragma once
// Degrades fixes that claim better than 0.1 m to that accuracy: the position wanders by offsets
// that follow a first-order Gauss-Markov process (600 s correlation time), and the accuracy is
// raised to the target.
#include "Host/OLIXSvc/receiver/PositionFix.h"

#include <cstdint>

class CPositionPerturbation {
public:
    // `seed` starts the random sequence; the service passes the millisecond tick count.
    explicit CPositionPerturbation(uint32_t seed);

    // True when it moved the fix and raised its accuracy; valid fixes with a computed accuracy only.
    bool Apply(PositionFix& fix);
    // About standard normal: the sum of 12 uniform values of 0 to 1, less 6.
    double GaussianDraw();

private:
    // 0 to 32767, the range of the draws.
    uint32_t NextRandom();

    uint32_t m_random;
    uint8_t m_enabled = 1;
    double m_horizontalSigma = 0.1;  // target, m
    double m_horizontalTime = 600.0; // correlation time, s
    double m_verticalSigma = 0.1;
    double m_verticalTime = 600.0;
    double m_lastTime = -1.0;        // GPS seconds of the last fix
    double m_eastOffset;             // m
    double m_northOffset;
    double m_upOffset;
};

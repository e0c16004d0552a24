#pragma once
// The monotonic seconds counter by which the corrections parser times its blocks.
// Interim seam: SteadyElapsedClock() stands in for the platform's elapsed timer until that lands;
// tests hand the parser a clock they drive.
class IElapsedClock {
public:
    virtual ~IElapsedClock() = default;
    // False on a system without a performance counter: the clock then always shows 0.
    virtual bool CounterAvailable() const = 0;
    virtual double NowSeconds() const = 0;
};

IElapsedClock& SteadyElapsedClock();

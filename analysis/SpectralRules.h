#pragma once

#include <cmath>

// Constants and coefficients shared by the per-bin and per-band hold and average rules.

namespace zanalysis
{

// Levels below this restart an exponential dB average and are left out of the infinite one.
constexpr double kAverageFloorDecibels = -120.0;

// The infinite dB average shows the floor until this much time has been averaged.
constexpr double kInfiniteWarmUpSeconds = 0.05;

// Weight of the previous value in an exponential average with time constant T. A time constant
// of 0 or less follows the source at once.
inline double averagingCoefficient (double dt, double timeConstant) noexcept
{
    return timeConstant > 0.0 ? std::exp (-2.0 * M_PI * dt / timeConstant) : 0.0;
}

// How far a held bipolar value returns in dt: a release of 10 moves it by 0.5 per second.
inline double bipolarReleaseStep (double dt, double release) noexcept
{
    return release > 0.0 ? dt / (0.2 / (release / 100.0)) : 0.0;
}

// One step of a held envelope: once the value has been held longer than `hold`, it returns by
// `step` (down for an upper envelope, direction +1; up for a lower one, -1); a source beyond it
// takes over and is held from now.
template <int direction>
inline void holdStep (double& value, double source, double& stamp, double now, double hold, double step) noexcept
{
    if (stamp < now - hold)
        value -= direction * step;
    if (direction * (source - value) > 0.0)
    {
        value = source;
        stamp = now;
    }
}

} // namespace zanalysis

/*
 * Level bars in dB follow a source through a peak hold, an exponential average and an all-time
 * mean. Both means convert to amplitude, combine there and convert back to dB.
 */
#include "analysis/CHistogramDB.h"

#include "analysis/LevelMath.h"
#include "analysis/SpectralRules.h"

#include <algorithm>

namespace zanalysis
{

void CHistogramDB::updatePeakHold (const CHistogramDB& source, double dt, double holdSeconds, double releaseDbPerSecond)
{
    syncTo (source);
    holdElapsed += dt;
    const double now = holdElapsed;
    updateEach (source, [&] (SHistogramBar& bar, const SHistogramBar& src, double& stamp) {
        // The release per update is dt times the dB-per-second rate: 0.05 s at 20 dB/s gives 1 dB.
        holdStep<1> (bar.value, src.value, stamp, now, holdSeconds, dt * releaseDbPerSecond);
    });
}

void CHistogramDB::updateAverage (const CHistogramDB& source, double dt, double timeConstant)
{
    syncTo (source);
    const double a = averagingCoefficient (dt, timeConstant);
    updateEach (source, [&] (SHistogramBar& bar, const SHistogramBar& src, double&) {
        // A bar below the floor, such as the no-value sentinel after a reset, takes the source
        // outright instead of being blended with it. Example with a = 0.5: 0 dB and -6.02 dB are
        // gains 1 and 0.5, which average to 0.75, about -2.5 dB.
        if (bar.value < kAverageFloorDecibels)
            bar.value = src.value;
        else
            bar.value = gainToDecibels (a * decibelsToGain (bar.value) + (1.0 - a) * decibelsToGain (src.value));
    });
}

void CHistogramDB::updateInfinite (const CHistogramDB& source, double dt)
{
    syncTo (source);
    const double elapsedBefore = infiniteElapsed;
    // Until the warm-up has passed, every bar stays at the floor. After it, each update blends in
    // dt divided by the elapsed time of the source.
    if (elapsedBefore > kInfiniteWarmUpSeconds)
    {
        const double w = dt / elapsedBefore;
        updateEach (source, [&] (SHistogramBar& bar, const SHistogramBar& src, double&) {
            // A source at or below the floor leaves its bar unchanged. A bar below the floor is
            // raised to it before blending.
            if (src.value > kAverageFloorDecibels)
                bar.value = gainToDecibels ((1.0 - w) * decibelsToGain (std::max (bar.value, kAverageFloorDecibels))
                                            + w * decibelsToGain (src.value));
        });
    }
    else
    {
        updateEach (source, [] (SHistogramBar& bar, const SHistogramBar&, double&) { bar.value = kAverageFloorDecibels; });
    }
    // The clock advances in both branches, so the warm-up ends on elapsed update time alone.
    infiniteElapsed += dt;
}

} // namespace zanalysis

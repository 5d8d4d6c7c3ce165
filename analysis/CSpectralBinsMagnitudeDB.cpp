/*
 * Turns a complex spectrum into per-bin levels in dB and keeps three running curves of such
 * levels: a peak hold with release, an exponential average, and an average over all time since its
 * reset. Each update first syncs to the source, then visits every bin through updateEach.
 */
#include "analysis/CSpectralBinsMagnitudeDB.h"

#include "analysis/LevelMath.h"
#include "analysis/SpectralRules.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

void CSpectralBinsMagnitudeDB::setFromSpectrum (const CSpectralBinsComplex& spectrum)
{
    setFromMagnitudes (spectrum, [] (double m) { return fastGainToDecibels (m); });
}

void CSpectralBinsMagnitudeDB::updatePeakHold (const CSpectralBinsMagnitudeDB& source, double dt, double holdSeconds,
                                               double releaseDbPerSecond)
{
    syncTo (source);
    // holdElapsed grows across calls and is passed as now with each bin's stamp; fall is this
    // frame's release, e.g. dt 0.02 s at 20 dB/s gives 0.4 dB.
    holdElapsed += dt;
    const double now = holdElapsed, fall = dt * releaseDbPerSecond;
    updateEach (source, [&] (double& v, double s, double& stamp) { holdStep<1> (v, s, stamp, now, holdSeconds, fall); });
}

void CSpectralBinsMagnitudeDB::updateAverage (const CSpectralBinsMagnitudeDB& source, double dt, double timeConstant)
{
    syncTo (source);
    const double a = averagingCoefficient (dt, timeConstant);
    // A value below the floor means no average yet, so the bin takes the source level directly
    // instead of climbing up from the no-value level.
    updateEach (source, [&] (double& v, double s, double&) { v = v < kAverageFloorDecibels ? s : a * v + (1.0 - a) * s; });
}

void CSpectralBinsMagnitudeDB::updateInfinite (const CSpectralBinsMagnitudeDB& source, double dt)
{
    syncTo (source);
    const double elapsedBefore = infiniteElapsed;
    if (elapsedBefore > kInfiniteWarmUpSeconds)
    {
        // Each frame weighs about dt over the time so far, e.g. dt 0.1 s after 2 s gives w = 0.05;
        // source bins at or below the floor leave the value untouched.
        const double w = dt / elapsedBefore;
        updateEach (source, [&] (double& v, double s, double&) {
            if (s > kAverageFloorDecibels)
                v = std::max (v, kAverageFloorDecibels) * (1.0 - w) + w * s;
        });
    }
    else
    {
        fill (kAverageFloorDecibels);
    }
    infiniteElapsed += dt;
}

} // namespace zanalysis

/*
 * Bipolar band bars follow a source set of bars through four rules: an upper and a lower held
 * envelope, an exponential average and an all-time running mean. Each rule syncs to the source
 * first, then walks every bar with updateEach, which also copies the source's edges.
 */
#include "analysis/CHistogramBipolar.h"

#include "analysis/SpectralRules.h"

namespace zanalysis
{

void CHistogramBipolar::updateUpperHold (const CHistogramBipolar& source, double dt, double holdSeconds, double release)
{
    syncTo (source);
    holdElapsed += dt;
    // now is these bars' own hold clock, advanced by dt per hold update and handed to holdStep
    // with each bar's stamp; h is the release amount for this update.
    const double now = holdElapsed, h = bipolarReleaseStep (dt, release);
    updateEach (source, [&] (SHistogramBar& bar, const SHistogramBar& src, double& stamp) {
        holdStep<1> (bar.value, src.value, stamp, now, holdSeconds, h);
    });
}

void CHistogramBipolar::updateLowerHold (const CHistogramBipolar& source, double dt, double holdSeconds, double release)
{
    syncTo (source);
    holdElapsed += dt;
    const double now = holdElapsed, h = bipolarReleaseStep (dt, release);
    updateEach (source, [&] (SHistogramBar& bar, const SHistogramBar& src, double& stamp) {
        holdStep<-1> (bar.value, src.value, stamp, now, holdSeconds, h);
    });
}

void CHistogramBipolar::updateAverage (const CHistogramBipolar& source, double dt, double timeConstant)
{
    syncTo (source);
    const double a = averagingCoefficient (dt, timeConstant);
    updateEach (source, [&] (SHistogramBar& bar, const SHistogramBar& src, double&) {
        bar.value = a * bar.value + (1.0 - a) * src.value;
    });
}

void CHistogramBipolar::updateInfinite (const CHistogramBipolar& source, double dt)
{
    syncTo (source);
    // dt is weighed against the time gathered so far. The first update (0 s) copies the source.
    // With 1 s elapsed and a dt of 0.1 s, w is 0.1, so bar = 0.1 × source + 0.9 × bar.
    const double w = infiniteElapsed == 0.0 ? 1.0 : dt / infiniteElapsed;
    updateEach (source, [&] (SHistogramBar& bar, const SHistogramBar& src, double&) {
        bar.value = w * src.value + (1.0 - w) * bar.value;
    });
    // The clock advances only after the blend, so w always divides by the time before this update.
    infiniteElapsed += dt;
}

} // namespace zanalysis

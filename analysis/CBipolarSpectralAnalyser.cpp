/*
 * Runs on the worker for each spectrum. Restart requests are applied first. The subclass's per-bin
 * values are then smoothed, and that smoothed row feeds either the per-band bars or the per-bin
 * curves: upper and lower hold envelopes, an exponential average and an infinite average. The
 * results are built in working copies and then copied to published ones under the settings lock,
 * which the copy methods also take.
 */
#include "analysis/CBipolarSpectralAnalyser.h"

namespace zanalysis
{

namespace
{
// The per-bin values are smoothed with this fixed time constant before anything else.
constexpr double smoothingTimeConstant = 0.5;
} // namespace

CBipolarSpectralAnalyser::CBipolarSpectralAnalyser()
{
    pending.release = 10.0;
}

void CBipolarSpectralAnalyser::copyResults (SBipolarSpectralResults& out) const
{
    // This is the same lock processSpectrum holds while publishing, so a copy never sees a
    // half-written result.
    const juce::ScopedLock sl (settingsLock);
    out.copyFrom (publishedResults);
}

void CBipolarSpectralAnalyser::copyCurve (SBipolarSpectralCurve& out) const
{
    const juce::ScopedLock sl (settingsLock);
    out.copyFrom (publishedCurve);
}

void CBipolarSpectralAnalyser::restart (const Requests& r)
{
    if (r.full)
    {
        for (auto* b : { &currentBins, &smoothedBins, &upperBins, &lowerBins, &averageBins, &infiniteBins })
            b->resetToDefault();
        for (auto* b : { &bandMinimum, &bandMaximum, &bandMean, &upperBars, &lowerBars, &averageBars, &infiniteBars })
            b->resetToDefault();
        // This runs after every shared row is cleared, so a subclass resets only its own state.
        onRestart();
    }
    else
    {
        if (r.average)
        {
            averageBins.resetToDefault();
            infiniteBins.resetToDefault();
            averageBars.resetToDefault();
            infiniteBars.resetToDefault();
        }
        if (r.peakHold)
        {
            // A peak-hold reset also clears the smoothed row, so the envelopes restart from new
            // input rather than from the old 0.5 s history.
            upperBins.resetToDefault();
            smoothedBins.resetToDefault();
            lowerBins.resetToDefault();
            upperBars.resetToDefault();
            lowerBars.resetToDefault();
        }
    }

    // Zone requests clear only the bar states; the per-bin rows are kept.
    if (r.zones)
        for (auto* b : { &upperBars, &lowerBars, &averageBars, &infiniteBars })
            b->resetToDefault();
}

void CBipolarSpectralAnalyser::processSpectrum (double dt, CSpectralBinsComplex& spectrum)
{
    // Requests are taken before this spectrum is folded in, so a reset takes effect with the next
    // spectrum.
    restart (takeSettings());

    computeBins (spectrum, currentBins);
    // Every envelope and average below follows this smoothed row, not the raw values.
    smoothedBins.updateAverage (currentBins, dt, smoothingTimeConstant);

    // Only the displayed form advances. While bands are active the per-bin rows keep their last
    // state, and the reverse also holds.
    if (const auto* bands = activeBands())
        updateBands (dt, *bands);
    else
        updateCurves (dt);

    fillResults();
    fillCurve();

    // Results are built without the lock, so only these two copies hold it against readers.
    const juce::ScopedLock sl (settingsLock);
    publishedResults.copyFrom (workingResults);
    publishedCurve.copyFrom (workingCurve);
}

void CBipolarSpectralAnalyser::updateCurves (double dt)
{
    upperBins.updateUpperHold (smoothedBins, dt, active.holdTime, active.release);
    lowerBins.updateLowerHold (smoothedBins, dt, active.holdTime, active.release);
    averageBins.updateAverage (smoothedBins, dt, active.averagingTime);
    infiniteBins.updateInfinite (smoothedBins, dt);
}

void CBipolarSpectralAnalyser::updateBands (double dt, const CBandList& bands)
{
    smoothedBins.bandMinimum (bands, bandMinimum);
    smoothedBins.bandMaximum (bands, bandMaximum);
    smoothedBins.bandMean (bands, bandMean);
    upperBars.updateUpperHold (bandMaximum, dt, active.holdTime, active.release);
    lowerBars.updateLowerHold (bandMinimum, dt, active.holdTime, active.release);
    averageBars.updateAverage (bandMean, dt, active.averagingTime);
    infiniteBars.updateInfinite (bandMean, dt);
}

void CBipolarSpectralAnalyser::fillResults()
{
    auto& r = workingResults;
    r.plotType = active.plotType;
    if (activeBands() != nullptr)
    {
        r.upperCurve.setEmpty();
        r.lowerCurve.setEmpty();
        r.gridLines.clear();
        upperBars.fillGraphBars (r.upperBars);
        lowerBars.fillGraphBars (r.lowerBars);
    }
    else
    {
        r.upperBars.setEmpty();
        r.lowerBars.setEmpty();
        upperBins.buildMaximumCurve (r.upperCurve, active.lowestFrequency, active.highestFrequency, active.points);
        lowerBins.buildMinimumCurve (r.lowerCurve, active.lowestFrequency, active.highestFrequency, active.points);
        fillGridLines (r.gridLines);
    }
}

void CBipolarSpectralAnalyser::fillCurve()
{
    auto& c = workingCurve;
    c.plotType = active.plotType;
    // The infinite-averaging setting picks which average is shown. Both averages keep updating
    // either way.
    if (activeBands() != nullptr)
    {
        c.curve.setEmpty();
        c.gridLines.clear();
        (active.infiniteAveraging ? infiniteBars : averageBars).fillGraphBars (c.bars);
    }
    else
    {
        c.bars.setEmpty();
        (active.infiniteAveraging ? infiniteBins : averageBins)
            .buildRangeCurve (c.curve, active.lowestFrequency, active.highestFrequency, active.points);
        fillGridLines (c.gridLines);
    }
}

} // namespace zanalysis

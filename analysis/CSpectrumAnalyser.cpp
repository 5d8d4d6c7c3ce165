/*
 * Runs the spectrum display on the worker. Each new spectrum is weighted and reduced to a channel
 * in place, then fed to a current, a peak-held, an averaged and an infinitely averaged series,
 * either as level curves or as band bars depending on the active plot type. Results are built in
 * working records outside any lock. They are then copied into the published records under the
 * settings lock, where the copy methods read them from other threads.
 */
#include "analysis/CSpectrumAnalyser.h"

namespace zanalysis
{

CSpectrumAnalyser::CSpectrumAnalyser() = default;

CSpectrumAnalyser::~CSpectrumAnalyser()
{
    stopWorker();
}

void CSpectrumAnalyser::setChannelMode (int mode)
{
    const juce::ScopedLock sl (settingsLock);
    // Only a value that differs sets pendingChanged; an earlier change the worker has not yet
    // taken stays marked.
    pendingChanged = pendingChanged || pending.channelMode != mode;
    pending.channelMode = mode;
}

void CSpectrumAnalyser::setWeighting (int weighting)
{
    {
        const juce::ScopedLock sl (settingsLock);
        if (weighting == pending.weighting)
            return;
        pending.weighting = weighting;
    }
    // The reset takes the input lock, which is never held together with the settings lock.
    reset();
}

int CSpectrumAnalyser::getWeighting() const
{
    const juce::ScopedLock sl (settingsLock);
    return pending.weighting;
}

void CSpectrumAnalyser::copyPeakResults (SSpectrumResults& out) const
{
    const juce::ScopedLock sl (settingsLock);
    out.copyFrom (publishedPeak);
}

void CSpectrumAnalyser::copyAverageResults (SSpectrumResults& out) const
{
    const juce::ScopedLock sl (settingsLock);
    out.copyFrom (publishedAverage);
}

void CSpectrumAnalyser::copyAndClearResults (SSpectrumResults& out) const
{
    const juce::ScopedLock sl (settingsLock);
    out.copyFrom (publishedPeak);
    out.curve.resetToDefault();
    out.bars.resetToDefault();
}

void CSpectrumAnalyser::restart (const Requests& r)
{
    if (r.full)
    {
        for (auto* c : { &currentCurve, &peakCurve, &averageCurve, &infiniteCurve })
            c->resetToDefault();
        bandMagnitudes.resetToDefault();
        for (auto* b : { &currentBars, &peakBars, &averageBars, &infiniteBars })
            b->resetToDefault();
    }
    else
    {
        if (r.average)
        {
            averageCurve.resetToDefault();
            infiniteCurve.resetToDefault();
            averageBars.resetToDefault();
            infiniteBars.resetToDefault();
        }
        if (r.peakHold)
        {
            peakCurve.resetToDefault();
            peakBars.resetToDefault();
        }
    }

    // A zone change clears the held and averaged bars whether or not other requests came with it;
    // the current bars are not touched here.
    if (r.zones)
        for (auto* b : { &peakBars, &averageBars, &infiniteBars })
            b->resetToDefault();
}

void CSpectrumAnalyser::processSpectrum (double dt, CSpectralBinsComplex& spectrum)
{
    // Restarting first clears the series before this spectrum enters them.
    restart (takeSettings());

    // The spectrum is changed in place: gains first, then channel reduction. A flat mode skips the
    // multiply.
    weightingBins.setWeightingIndex (active.weighting);
    weightingBins.syncTo (spectrum);
    if (weightingBins.getMode() != CSpectralWeightingBins::modeNone)
        spectrum.applyGains (weightingBins);

    // Channel modes outside 0..2 leave every channel in the spectrum.
    if (active.channelMode >= 0 && active.channelMode <= 2)
        spectrum.reduceToChannel (active.channelMode);

    const bool infinite = active.infiniteAveraging;
    if (const auto* bands = activeBands())
    {
        updateBands (dt, spectrum, *bands);
        fillBarResults (peakBars, workingPeak);
        // The average record carries either the exponential or the infinite series, as the setting
        // chooses; both series keep being updated either way.
        fillBarResults (infinite ? infiniteBars : averageBars, workingAverage);
    }
    else
    {
        updateCurves (dt, spectrum);
        fillCurveResults (peakCurve, workingPeak);
        fillCurveResults (infinite ? infiniteCurve : averageCurve, workingAverage);
    }

    // Readers hold the settings lock only for these copies, never for the computation above.
    const juce::ScopedLock sl (settingsLock);
    publishedPeak.copyFrom (workingPeak);
    publishedAverage.copyFrom (workingAverage);
}

void CSpectrumAnalyser::updateCurves (double dt, const CSpectralBinsComplex& spectrum)
{
    currentCurve.setFromSpectrum (spectrum);
    peakCurve.updatePeakHold (currentCurve, dt, active.holdTime, active.release);
    averageCurve.updateAverage (currentCurve, dt, active.averagingTime);
    infiniteCurve.updateInfinite (currentCurve, dt);
}

void CSpectrumAnalyser::updateBands (double dt, const CSpectralBinsComplex& spectrum, const CBandList& bands)
{
    bandMagnitudes.setFromSpectrum (spectrum);
    bandMagnitudes.computeBandLevels (bands, currentBars);
    peakBars.updatePeakHold (currentBars, dt, active.holdTime, active.release);
    averageBars.updateAverage (currentBars, dt, active.averagingTime);
    infiniteBars.updateInfinite (currentBars, dt);
}

void CSpectrumAnalyser::fillCurveResults (CSpectralBinsMagnitudeDB& curve, SSpectrumResults& out)
{
    out.plotType = active.plotType;
    // A record holds either a curve or bars. The other part is emptied, and plotType tells which
    // one was drawn.
    out.bars.setEmpty();
    curve.buildRangeCurve (out.curve, active.lowestFrequency, active.highestFrequency, active.points);
    fillGridLines (out.gridLines);
}

void CSpectrumAnalyser::fillBarResults (const CHistogramDB& bars, SSpectrumResults& out) const
{
    out.plotType = active.plotType;
    out.curve.setEmpty();
    // Band plots carry no grid lines.
    out.gridLines.clear();
    bars.fillGraphBars (out.bars);
}

} // namespace zanalysis

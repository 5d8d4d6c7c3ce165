#include "analysis/CBipolarSpectralAnalyser.h"

#include <algorithm>

namespace zanalysis
{

CBipolarSpectralAnalyser::CBipolarSpectralAnalyser()
{
    pending.points = 200;
    pending.lowestFrequency = 20.0;
    pending.highestFrequency = 20000.0;
}

void CBipolarSpectralAnalyser::setPlotType (int plotType)
{
    {
        const juce::ScopedLock sl (settingsLock);
        if (plotType == pending.plotType)
            return;
        pending.plotType = plotType;
    }
    resetState();
}

int CBipolarSpectralAnalyser::getPlotType() const
{
    const juce::ScopedLock sl (settingsLock);
    return pending.plotType;
}

void CBipolarSpectralAnalyser::setPeakHold (double holdSeconds, double release)
{
    const juce::ScopedLock sl (settingsLock);
    pending.holdTime = holdSeconds;
    pending.release = release;
}

void CBipolarSpectralAnalyser::setAveragingTime (double seconds)
{
    const juce::ScopedLock sl (settingsLock);
    pending.averagingTime = seconds;
}

void CBipolarSpectralAnalyser::setInfiniteAveraging (bool on)
{
    const juce::ScopedLock sl (settingsLock);
    if (pending.infiniteAveraging != on)
    {
        pending.infiniteAveraging = on;
        averageRestart = true;
    }
}

void CBipolarSpectralAnalyser::setDisplayRange (int points, double lowestHz, double highestHz)
{
    const juce::ScopedLock sl (settingsLock);
    pending.points = points;
    pending.lowestFrequency = std::max (lowestHz, 1.0);
    pending.highestFrequency = highestHz;
}

void CBipolarSpectralAnalyser::setGridFrequencies (const CValueList<double>& first, const CValueList<double>& second)
{
    const juce::ScopedLock sl (settingsLock);
    pending.firstGridList.copyFrom (first);
    pending.secondGridList.copyFrom (second);
}

void CBipolarSpectralAnalyser::setZoneFrequencies (double f1, double f2, double f3, double f4)
{
    const juce::ScopedLock sl (settingsLock);
    pending.zoneFrequencies = { f1, f2, f3, f4 };
}

void CBipolarSpectralAnalyser::requestPeakHoldReset()
{
    const juce::ScopedLock sl (settingsLock);
    peakHoldRestart = true;
}

void CBipolarSpectralAnalyser::requestAverageReset()
{
    const juce::ScopedLock sl (settingsLock);
    averageRestart = true;
}

void CBipolarSpectralAnalyser::copyResults (SBipolarSpectralResults& out) const
{
    const juce::ScopedLock sl (settingsLock);
    out.copyFrom (publishedResults);
}

void CBipolarSpectralAnalyser::copyCurve (SBipolarSpectralCurve& out) const
{
    const juce::ScopedLock sl (settingsLock);
    out.copyFrom (publishedCurve);
}

SFrequencySpan CBipolarSpectralAnalyser::getFrequencySpan() const
{
    const juce::ScopedLock sl (settingsLock);
    return { active.lowestFrequency, active.highestFrequency };
}

CBipolarSpectralAnalyser::BipolarSettings CBipolarSpectralAnalyser::getSettings() const
{
    const juce::ScopedLock sl (settingsLock);
    return pending;
}

void CBipolarSpectralAnalyser::enableChanged (bool on)
{
    if (on)
        resetState();
}

void CBipolarSpectralAnalyser::sampleRateChanged()
{
    {
        const juce::ScopedLock sl (settingsLock);
        pending.sampleRate = getSampleRate();
    }
    reset();
}

void CBipolarSpectralAnalyser::resetState()
{
    const juce::ScopedLock sl (settingsLock);
    fullRestart = true;
}

void CBipolarSpectralAnalyser::processSpectrum (double, CSpectralBinsComplex& spectrum)
{
    bool restart;
    {
        const juce::ScopedLock sl (settingsLock);
        active.plotType = pending.plotType;
        active.lowestFrequency = pending.lowestFrequency;
        active.highestFrequency = pending.highestFrequency;
        active.points = pending.points;
        restart = fullRestart;
        fullRestart = peakHoldRestart = averageRestart = false;
    }

    if (restart)
        onRestart();
    computeBins (spectrum);

    const juce::ScopedLock sl (settingsLock);
    publishedResults.plotType = active.plotType;
    publishedCurve.plotType = active.plotType;
}

} // namespace zanalysis

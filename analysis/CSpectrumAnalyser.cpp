#include "analysis/CSpectrumAnalyser.h"

#include <algorithm>

namespace zanalysis
{

CSpectrumAnalyser::CSpectrumAnalyser()
{
    pending.points = 200;
    pending.lowestFrequency = 20.0;
    pending.highestFrequency = 20000.0;
}

CSpectrumAnalyser::~CSpectrumAnalyser()
{
    stopWorker();
}

void CSpectrumAnalyser::setChannelMode (int mode)
{
    const juce::ScopedLock sl (settingsLock);
    pending.channelMode = mode;
}

void CSpectrumAnalyser::setPlotType (int plotType)
{
    {
        const juce::ScopedLock sl (settingsLock);
        if (plotType == pending.plotType)
            return;
        pending.plotType = plotType;
    }
    resetState();
}

int CSpectrumAnalyser::getPlotType() const
{
    const juce::ScopedLock sl (settingsLock);
    return pending.plotType;
}

void CSpectrumAnalyser::setPeakHold (double holdSeconds, double releaseRate)
{
    const juce::ScopedLock sl (settingsLock);
    pending.holdTime = holdSeconds;
    pending.releaseRate = releaseRate;
}

void CSpectrumAnalyser::setAveragingTime (double seconds)
{
    const juce::ScopedLock sl (settingsLock);
    pending.averagingTime = seconds;
}

void CSpectrumAnalyser::setInfiniteAveraging (bool on)
{
    const juce::ScopedLock sl (settingsLock);
    if ((pending.infiniteAveraging != 0) != on)
    {
        pending.infiniteAveraging = on ? 1 : 0;
        averageRestart = true;
    }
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

void CSpectrumAnalyser::setDisplayRange (int points, double lowestHz, double highestHz)
{
    const juce::ScopedLock sl (settingsLock);
    pending.points = points;
    pending.lowestFrequency = std::max (lowestHz, 1.0);
    pending.highestFrequency = highestHz;
}

void CSpectrumAnalyser::setGridFrequencies (const CValueList<double>& first, const CValueList<double>& second)
{
    const juce::ScopedLock sl (settingsLock);
    pending.firstGridList.copyFrom (first);
    pending.secondGridList.copyFrom (second);
}

void CSpectrumAnalyser::setZoneFrequencies (double f1, double f2, double f3, double f4)
{
    const juce::ScopedLock sl (settingsLock);
    pending.zoneFrequencies = { f1, f2, f3, f4 };
}

void CSpectrumAnalyser::requestPeakHoldReset()
{
    const juce::ScopedLock sl (settingsLock);
    peakHoldRestart = true;
}

void CSpectrumAnalyser::requestAverageReset()
{
    const juce::ScopedLock sl (settingsLock);
    averageRestart = true;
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

SFrequencySpan CSpectrumAnalyser::getFrequencySpan() const
{
    const juce::ScopedLock sl (settingsLock);
    return { active.lowestFrequency, active.highestFrequency };
}

CSpectrumAnalyser::SpectrumSettings CSpectrumAnalyser::getSettings() const
{
    const juce::ScopedLock sl (settingsLock);
    return pending;
}

void CSpectrumAnalyser::enableChanged (bool on)
{
    if (on)
        resetState();
}

void CSpectrumAnalyser::sampleRateChanged()
{
    {
        const juce::ScopedLock sl (settingsLock);
        pending.sampleRate = getSampleRate();
    }
    reset();
}

void CSpectrumAnalyser::resetState()
{
    const juce::ScopedLock sl (settingsLock);
    fullRestart = true;
}

void CSpectrumAnalyser::processSpectrum (double, CSpectralBinsComplex&)
{
    const juce::ScopedLock sl (settingsLock);
    active.channelMode = pending.channelMode;
    active.plotType = pending.plotType;
    active.lowestFrequency = pending.lowestFrequency;
    active.highestFrequency = pending.highestFrequency;
    active.points = pending.points;
    fullRestart = peakHoldRestart = averageRestart = false;
    publishedPeak.plotType = active.plotType;
    publishedAverage.plotType = active.plotType;
}

} // namespace zanalysis

/*
 * Keeps a spectral analyser's display settings in two copies. Setters write the pending copy under
 * settingsLock and raise either pendingChanged or a specific reset request. takeSettings copies
 * pending into active, clears those flags and returns the collected requests. The frequency span
 * and grid lines read the active copy, while getSettings returns the pending one.
 */
#include "analysis/CSpectralDisplayAnalyser.h"

#include "analysis/CBipolarSpectralAnalyser.h"
#include "analysis/CSpectrumAnalyser.h"

#include <algorithm>

namespace zanalysis
{

template <typename Settings>
CSpectralDisplayAnalyser<Settings>::CSpectralDisplayAnalyser()
{
    pending.points = 200;
    pending.lowestFrequency = 20.0;
    pending.highestFrequency = 20000.0;
    const auto& z = pending.zoneFrequencies;
    // The zone bands are built from the default zone frequencies, so the first taken copy already
    // holds them.
    CSpectralBandSets::buildZones (z[0], z[1], z[2], z[3], pending.zones);
    requests.full = true;
}

template <typename Settings>
void CSpectralDisplayAnalyser<Settings>::setPlotType (int plotType)
{
    {
        const juce::ScopedLock sl (settingsLock);
        // An unchanged plot type returns here, so no full reset is requested.
        if (plotType == pending.plotType)
            return;
        pending.plotType = plotType;
    }
    // Called after the lock's scope ends; resetState takes settingsLock itself to set
    // requests.full.
    resetState();
}

template <typename Settings>
int CSpectralDisplayAnalyser<Settings>::getPlotType() const
{
    const juce::ScopedLock sl (settingsLock);
    return pending.plotType;
}

template <typename Settings>
void CSpectralDisplayAnalyser<Settings>::setPeakHold (double holdSeconds, double release)
{
    const juce::ScopedLock sl (settingsLock);
    // Once raised, the flag stays set until takeSettings, even if a later call restores the
    // earlier values.
    pendingChanged = pendingChanged || pending.holdTime != holdSeconds || pending.release != release;
    pending.holdTime = holdSeconds;
    pending.release = release;
}

template <typename Settings>
void CSpectralDisplayAnalyser<Settings>::setAveragingTime (double seconds)
{
    const juce::ScopedLock sl (settingsLock);
    pendingChanged = pendingChanged || pending.averagingTime != seconds;
    pending.averagingTime = seconds;
}

template <typename Settings>
void CSpectralDisplayAnalyser<Settings>::setInfiniteAveraging (bool on)
{
    const juce::ScopedLock sl (settingsLock);
    if (pending.infiniteAveraging != on)
    {
        pending.infiniteAveraging = on;
        // Switching infinite averaging requests an average reset instead of marking the settings
        // changed.
        requests.average = true;
    }
}

template <typename Settings>
void CSpectralDisplayAnalyser<Settings>::setDisplayRange (int points, double lowestHz, double highestHz)
{
    const juce::ScopedLock sl (settingsLock);
    // Clamping to 1 Hz, e.g. 0 Hz becomes 1 Hz, keeps the logarithmic axis ratio highest/lowest
    // finite.
    const double lowest = std::max (lowestHz, 1.0);
    pendingChanged = pendingChanged || pending.points != points || pending.lowestFrequency != lowest
                     || pending.highestFrequency != highestHz;
    pending.points = points;
    pending.lowestFrequency = lowest;
    pending.highestFrequency = highestHz;
}

template <typename Settings>
void CSpectralDisplayAnalyser<Settings>::setGridFrequencies (const CValueList<double>& first, const CValueList<double>& second)
{
    // The four-iterator std::equal also compares lengths, so lists of different sizes count as
    // different.
    const auto same = [] (const CValueList<double>& a, const CValueList<double>& b) { return std::equal (a.begin(), a.end(), b.begin(), b.end()); };
    const juce::ScopedLock sl (settingsLock);
    pendingChanged = pendingChanged || ! same (pending.firstGridList, first) || ! same (pending.secondGridList, second);
    pending.firstGridList.copyFrom (first);
    pending.secondGridList.copyFrom (second);
}

template <typename Settings>
void CSpectralDisplayAnalyser<Settings>::setZoneFrequencies (double f1, double f2, double f3, double f4)
{
    const juce::ScopedLock sl (settingsLock);
    pendingChanged = pendingChanged || pending.zoneFrequencies != std::array<double, 4> { f1, f2, f3, f4 };
    pending.zoneFrequencies = { f1, f2, f3, f4 };
    // A zones request is raised only when buildZones returns true.
    if (CSpectralBandSets::buildZones (f1, f2, f3, f4, pending.zones))
        requests.zones = true;
}

template <typename Settings>
void CSpectralDisplayAnalyser<Settings>::requestPeakHoldReset()
{
    const juce::ScopedLock sl (settingsLock);
    requests.peakHold = true;
}

template <typename Settings>
void CSpectralDisplayAnalyser<Settings>::requestAverageReset()
{
    const juce::ScopedLock sl (settingsLock);
    requests.average = true;
}

template <typename Settings>
SFrequencySpan CSpectralDisplayAnalyser<Settings>::getFrequencySpan() const
{
    const juce::ScopedLock sl (settingsLock);
    // Uses the active copy, so the span matches the last taken settings rather than pending edits.
    return bandSets.getSpan (active.plotType, active.lowestFrequency, active.highestFrequency, active.zones);
}

template <typename Settings>
Settings CSpectralDisplayAnalyser<Settings>::getSettings() const
{
    const juce::ScopedLock sl (settingsLock);
    return pending;
}

template <typename Settings>
void CSpectralDisplayAnalyser<Settings>::sampleRateChanged()
{
    {
        const juce::ScopedLock sl (settingsLock);
        // The new rate goes into pending under the lock; reset() then runs outside it.
        pending.sampleRate = getSampleRate();
    }
    reset();
}

template <typename Settings>
void CSpectralDisplayAnalyser<Settings>::resetState()
{
    const juce::ScopedLock sl (settingsLock);
    requests.full = true;
}

template <typename Settings>
typename CSpectralDisplayAnalyser<Settings>::Requests CSpectralDisplayAnalyser<Settings>::takeSettings()
{
    const juce::ScopedLock sl (settingsLock);
    active = pending; // storage of the lists is reused once it is large enough
    pendingChanged = false;
    // Requests are copied before clearing, so any raised after this point wait for the next take.
    const auto taken = requests;
    requests = {};
    return taken;
}

template <typename Settings>
bool CSpectralDisplayAnalyser<Settings>::hasWorkWithoutNewSpectrum()
{
    // Without a new spectrum and with the settings as they were, a computation would only
    // advance the holds and averages over an unchanged input; the next one covers that time.
    const juce::ScopedLock sl (settingsLock);
    return pendingChanged || requests.full || requests.peakHold || requests.average || requests.zones;
}

template <typename Settings>
void CSpectralDisplayAnalyser<Settings>::fillGridLines (CValueList<SGraphGridLine>& out) const
{
    // Built from the active lists and range, so the grid matches the last taken settings.
    CSpectralBandSets::fillGridLines (out, active.firstGridList, active.secondGridList, active.lowestFrequency,
                                      active.highestFrequency);
}

// Member definitions live in this file, so each settings type in use must be instantiated here.
template class CSpectralDisplayAnalyser<SSpectrumSettings>;
template class CSpectralDisplayAnalyser<SSpectralDisplaySettings>;

} // namespace zanalysis

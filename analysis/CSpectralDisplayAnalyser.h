#pragma once

#include "analysis/CFreqDomainAnalyser.h"
#include "analysis/CSpectralBandSets.h"
#include "analysis/CValueList.h"

#include <juce_core/juce_core.h>

#include <array>

namespace zanalysis
{

// What the spectrum and the bipolar spectral displays have in common.
struct SSpectralDisplaySettings
{
    int plotType = 0;           // 0 curve, 1 octaves, 2 third octaves, 3 critical bands, 4 zones
    double holdTime = 0.0;      // s
    double release = 0.0;       // dB/s for levels; for bipolar values 10 moves by 0.5 per second
    double averagingTime = 0.5; // s
    bool infiniteAveraging = false;
    double lowestFrequency = 10.0; // Hz
    double highestFrequency = 20000.0;
    int sampleRate = 0; // kept for reference only
    CValueList<double> firstGridList { 50 };
    CValueList<double> secondGridList { 50 };
    int points = 600;
    std::array<double, 4> zoneFrequencies { 80.0, 320.0, 1280.0, 5120.0 };
    CBandList zones { 5 };
};

// A frequency-domain analyser that turns spectra into curves or band bars once per graph
// request. Settings are held twice: the setters write the pending copy under the settings lock,
// and each computation starts by taking an active copy together with the restart requests. The
// settings lock and the base's input lock are never held together.
template <typename Settings>
class CSpectralDisplayAnalyser : public CFreqDomainAnalyser
{
public:
    CSpectralDisplayAnalyser();

    void setPlotType (int plotType);
    int getPlotType() const;
    void setPeakHold (double holdSeconds, double release);
    void setAveragingTime (double seconds);
    void setInfiniteAveraging (bool on);
    void setDisplayRange (int points, double lowestHz, double highestHz);
    void setGridFrequencies (const CValueList<double>& first, const CValueList<double>& second);
    void setZoneFrequencies (double f1, double f2, double f3, double f4);
    void requestPeakHoldReset();
    void requestAverageReset();

    // The span of what was last computed: the curve's display range, or from the first band's
    // lower to the last band's upper edge.
    SFrequencySpan getFrequencySpan() const;

    // A copy of the pending settings (message thread; it allocates).
    Settings getSettings() const;

protected:
    struct Requests
    {
        bool full = false, peakHold = false, average = false, zones = false;
    };

    void sampleRateChanged() override;
    void resetState() override;
    bool hasWorkWithoutNewSpectrum() override;

    // Worker: active settings := pending ones; returns and clears the restart requests.
    Requests takeSettings();

    // The bands of the active plot type, or nullptr for the curve.
    const CBandList* activeBands() const noexcept { return bandSets.forPlotType (active.plotType, active.zones); }
    void fillGridLines (CValueList<SGraphGridLine>& out) const;

    mutable juce::CriticalSection settingsLock; // settings, requests, published records
    Settings pending;
    Settings active; // worker only
    Requests requests;
    bool pendingChanged = true; // a setter changed the pending settings since the worker took them
    CSpectralBandSets bandSets;
};

} // namespace zanalysis

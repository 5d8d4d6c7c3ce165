#pragma once

#include "analysis/CFreqDomainAnalyser.h"
#include "analysis/CValueList.h"
#include "analysis/SBipolarSpectralResults.h"

#include <juce_core/juce_core.h>

#include <array>

namespace zanalysis
{

// Base of the spectral panorama and spectral correlation analysers: one value per frequency in
// -1..+1, smoothed, with upper and lower envelopes and an average, as curves or band bars.
//
// Stand-in: it keeps every setting the stream engine gives it and publishes records that carry
// the plot type and no values. The full analyser replaces this file and keeps the operations.
class CBipolarSpectralAnalyser : public CFreqDomainAnalyser
{
public:
    struct BipolarSettings
    {
        int plotType = 0;             // 0 curve, 1 octaves, 2 third octaves, 3 critical bands, 4 zones
        double holdTime = 0.0;        // s
        double release = 10.0;
        double averagingTime = 0.5;   // s
        bool infiniteAveraging = false;
        double lowestFrequency = 10.0;
        double highestFrequency = 20000.0;
        int sampleRate = 0;
        CValueList<double> firstGridList { 50 };
        CValueList<double> secondGridList { 50 };
        int points = 600;
        std::array<double, 4> zoneFrequencies { 80.0, 320.0, 1280.0, 5120.0 };
    };

    CBipolarSpectralAnalyser();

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

    void copyResults (SBipolarSpectralResults& out) const;
    void copyCurve (SBipolarSpectralCurve& out) const;
    SFrequencySpan getFrequencySpan() const;

    // A copy of the pending settings (message thread; it allocates).
    BipolarSettings getSettings() const;

protected:
    void enableChanged (bool on) override;
    void sampleRateChanged() override;
    void resetState() override;
    void processSpectrum (double timeStepSeconds, CSpectralBinsComplex& spectrum) override;

    // Per-bin values of the subclass and its hook after a full restart.
    virtual void computeBins (const CSpectralBinsComplex&) {}
    virtual void onRestart() {}

private:
    mutable juce::CriticalSection settingsLock; // settings, requests, published records
    BipolarSettings pending;
    BipolarSettings active;
    bool fullRestart = true, peakHoldRestart = false, averageRestart = false;
    SBipolarSpectralResults publishedResults;
    SBipolarSpectralCurve publishedCurve;
};

} // namespace zanalysis

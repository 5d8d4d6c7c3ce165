#pragma once

#include "analysis/CFreqDomainAnalyser.h"
#include "analysis/CValueList.h"
#include "analysis/SSpectrumResults.h"

#include <juce_core/juce_core.h>

#include <array>

namespace zanalysis
{

// The stream's spectrum: peak-held and averaged curves or band bars of the FFT block analyser's
// spectra, computed on its own worker once per graph request.
//
// Stand-in: it keeps every setting the stream engine gives it and publishes records that carry
// the plot type and no values. The full analyser replaces this file and keeps the operations.
class CSpectrumAnalyser : public CFreqDomainAnalyser
{
public:
    struct SpectrumSettings
    {
        int channelMode = 0;          // 0 mean of both channels, 1 first, 2 second
        int plotType = 0;             // 0 curve, 1 octaves, 2 third octaves, 3 critical bands, 4 zones
        double holdTime = 0.0;        // s
        double releaseRate = 0.0;     // dB/s
        double averagingTime = 0.5;   // s
        int infiniteAveraging = 0;
        int weighting = 0;            // 0..7
        double lowestFrequency = 10.0;
        double highestFrequency = 20000.0;
        int sampleRate = 0;
        CValueList<double> firstGridList { 30 };
        CValueList<double> secondGridList { 50 };
        int points = 600;
        std::array<double, 4> zoneFrequencies { 80.0, 320.0, 1280.0, 5120.0 };
    };

    CSpectrumAnalyser();
    ~CSpectrumAnalyser() override;

    void setChannelMode (int mode);
    void setPlotType (int plotType);
    int getPlotType() const;
    void setPeakHold (double holdSeconds, double releaseRate);
    void setAveragingTime (double seconds);
    void setInfiniteAveraging (bool on);
    void setWeighting (int weighting);
    int getWeighting() const;
    void setDisplayRange (int points, double lowestHz, double highestHz);
    void setGridFrequencies (const CValueList<double>& first, const CValueList<double>& second);
    void setZoneFrequencies (double f1, double f2, double f3, double f4);
    void requestPeakHoldReset();
    void requestAverageReset();

    void copyPeakResults (SSpectrumResults& out) const;
    void copyAverageResults (SSpectrumResults& out) const;
    // The peak record with its values replaced by the fill values (sizes and grid lines kept).
    void copyAndClearResults (SSpectrumResults& out) const;
    SFrequencySpan getFrequencySpan() const;

    // A copy of the pending settings (message thread; it allocates).
    SpectrumSettings getSettings() const;

protected:
    void enableChanged (bool on) override;
    void sampleRateChanged() override;
    void resetState() override;
    void processSpectrum (double timeStepSeconds, CSpectralBinsComplex& spectrum) override;

private:
    mutable juce::CriticalSection settingsLock; // settings, requests, published records
    SpectrumSettings pending;
    SpectrumSettings active;
    bool fullRestart = true, peakHoldRestart = false, averageRestart = false;
    SSpectrumResults publishedPeak, publishedAverage;
};

} // namespace zanalysis

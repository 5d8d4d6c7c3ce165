#pragma once

#include "analysis/CHistogramDB.h"
#include "analysis/CSpectralBinsMagnitude.h"
#include "analysis/CSpectralBinsMagnitudeDB.h"
#include "analysis/CSpectralDisplayAnalyser.h"
#include "analysis/CSpectralWeightingBins.h"
#include "analysis/SSpectrumResults.h"

namespace zanalysis
{

struct SSpectrumSettings : SSpectralDisplaySettings
{
    int channelMode = 0; // 0 the mean of both channels, 1 first channel, 2 second channel
    int weighting = 0;   // 0 flat, 1..4 tilts of 1.5 to 6 dB per octave, 5 A, 6 B, 7 C
};

// The stream's spectrum: a peak-held curve and an averaged one (exponential or infinite), as
// levels over a logarithmic frequency axis or as band bars, after the channel mode and the
// spectral weighting. Computed on its own worker once per graph request.
class CSpectrumAnalyser : public CSpectralDisplayAnalyser<SSpectrumSettings>
{
public:
    using SpectrumSettings = SSpectrumSettings;

    CSpectrumAnalyser();
    ~CSpectrumAnalyser() override;

    void setChannelMode (int mode);
    // A new weighting starts the curves afresh.
    void setWeighting (int weighting);
    int getWeighting() const;

    void copyPeakResults (SSpectrumResults& out) const;
    void copyAverageResults (SSpectrumResults& out) const;
    // The peak record with its values replaced by the fill values (sizes and grid lines kept).
    void copyAndClearResults (SSpectrumResults& out) const;

protected:
    void processSpectrum (double timeStepSeconds, CSpectralBinsComplex& spectrum) override;

private:
    void restart (const Requests& r);
    void updateCurves (double dt, const CSpectralBinsComplex& spectrum);
    void updateBands (double dt, const CSpectralBinsComplex& spectrum, const CBandList& bands);
    void fillCurveResults (CSpectralBinsMagnitudeDB& curve, SSpectrumResults& out);
    void fillBarResults (const CHistogramDB& bars, SSpectrumResults& out) const;

    // Worker only.
    CSpectralWeightingBins weightingBins;
    CSpectralBinsMagnitudeDB currentCurve, peakCurve, averageCurve, infiniteCurve;
    CSpectralBinsMagnitude bandMagnitudes;
    CHistogramDB currentBars, peakBars, averageBars, infiniteBars;
    SSpectrumResults workingPeak, workingAverage;

    // Under the settings lock.
    SSpectrumResults publishedPeak, publishedAverage;
};

} // namespace zanalysis

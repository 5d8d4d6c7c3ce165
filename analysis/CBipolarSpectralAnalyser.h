#pragma once

#include "analysis/CHistogramBipolar.h"
#include "analysis/CSpectralBinsBipolar.h"
#include "analysis/CSpectralDisplayAnalyser.h"
#include "analysis/SBipolarSpectralResults.h"

namespace zanalysis
{

// Base of the spectral panorama and spectral correlation analysers: one value per frequency in
// -1..+1 from the subclass, smoothed over 0.5 s, with an upper and a lower envelope (hold and
// release) and an exponential or infinite average, as curves or band bars.
class CBipolarSpectralAnalyser : public CSpectralDisplayAnalyser<SSpectralDisplaySettings>
{
public:
    using BipolarSettings = SSpectralDisplaySettings;

    CBipolarSpectralAnalyser();

    // The envelope and the average as last computed.
    void copyResults (SBipolarSpectralResults& out) const;
    void copyCurve (SBipolarSpectralCurve& out) const;

protected:
    void processSpectrum (double timeStepSeconds, CSpectralBinsComplex& spectrum) override;

    // One row of per-bin values for the spectrum (worker thread).
    virtual void computeBins (const CSpectralBinsComplex& spectrum, CSpectralBinsBipolar& out) = 0;
    // After a full restart.
    virtual void onRestart() {}

private:
    void restart (const Requests& r);
    void updateCurves (double dt);
    void updateBands (double dt, const CBandList& bands);
    void fillResults();
    void fillCurve();

    // Worker only.
    CSpectralBinsBipolar currentBins, smoothedBins, upperBins, lowerBins, averageBins, infiniteBins;
    CHistogramBipolar bandMinimum, bandMaximum, bandMean, upperBars, lowerBars, averageBars, infiniteBars;
    SBipolarSpectralResults workingResults;
    SBipolarSpectralCurve workingCurve;

    // Under the settings lock.
    SBipolarSpectralResults publishedResults;
    SBipolarSpectralCurve publishedCurve;
};

} // namespace zanalysis

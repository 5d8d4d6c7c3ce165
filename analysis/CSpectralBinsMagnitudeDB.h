#pragma once

#include "analysis/CSpectralBinsAccumulator.h"
#include "analysis/CSpectralBinsComplex.h"

namespace zanalysis
{

// Levels in dB per channel and bin: the current spectrum and its peak-held and averaged curves.
// Averages are taken over levels.
class CSpectralBinsMagnitudeDB : public CSpectralBinsAccumulator
{
public:
    CSpectralBinsMagnitudeDB() : CSpectralBinsAccumulator (kNoValue, 0) {}

    // Same rows, bins, rate and factor; each value the level of sqrt(re^2 + im^2).
    void setFromSpectrum (const CSpectralBinsComplex& spectrum);

    // Each first syncs to the source.
    void updatePeakHold (const CSpectralBinsMagnitudeDB& source, double dt, double holdSeconds, double releaseDbPerSecond);
    void updateAverage (const CSpectralBinsMagnitudeDB& source, double dt, double timeConstant);
    void updateInfinite (const CSpectralBinsMagnitudeDB& source, double dt);
};

} // namespace zanalysis

#pragma once

#include "analysis/CHistogramBipolar.h"
#include "analysis/CSpectralBandSets.h"
#include "analysis/CSpectralBinsAccumulator.h"

namespace zanalysis
{

// Values in -1..+1 per bin (one row): per-bin panorama or correlation, their smoothing,
// envelopes and averages, and the band values drawn from them. Curves follow the cubic through
// the bins.
class CSpectralBinsBipolar : public CSpectralBinsAccumulator
{
public:
    CSpectralBinsBipolar() : CSpectralBinsAccumulator (0.0, 1) {}

    // Each first syncs to the source. A release of 10 moves a held value by 0.5 per second.
    void updateUpperHold (const CSpectralBinsBipolar& source, double dt, double holdSeconds, double release);
    void updateLowerHold (const CSpectralBinsBipolar& source, double dt, double holdSeconds, double release);
    void updateAverage (const CSpectralBinsBipolar& source, double dt, double timeConstant);
    void updateInfinite (const CSpectralBinsBipolar& source, double dt);

    // One bar per row and band over the bins within the band's edges: the smallest, the largest,
    // or the mean weighted by how much of each edge bin lies inside. A band with no bins reads
    // the empty minimum or maximum, and a mean of 0.
    void bandMinimum (const CBandList& bands, CHistogramBipolar& out) const;
    void bandMaximum (const CBandList& bands, CHistogramBipolar& out) const;
    void bandMean (const CBandList& bands, CHistogramBipolar& out) const;

private:
    template <typename Fold>
    void bandValues (const CBandList& bands, CHistogramBipolar& out, Fold&& fold) const;
};

} // namespace zanalysis

#pragma once

#include "analysis/CHistogramDB.h"
#include "analysis/CSpectralBandSets.h"
#include "analysis/CSpectralBinsComplex.h"
#include "analysis/CSpectralBinsDouble.h"

namespace zanalysis
{

// Magnitudes of a complex spectrum, and the band levels drawn from them.
class CSpectralBinsMagnitude : public CSpectralBinsDouble
{
public:
    CSpectralBinsMagnitude() : CSpectralBinsDouble (0.0, 0) {}

    // Same rows, bins, rate and factor; each value sqrt(re^2 + im^2).
    void setFromSpectrum (const CSpectralBinsComplex& spectrum);

    // One bar per row and band: the power within the band's edges, per octave and corrected
    // for the window's noise bandwidth, as a level in dB, so that octave, third-octave,
    // critical and zone bands read alike on pink noise. A band wholly beyond the last bin has
    // no power and reads the no-value level.
    void computeBandLevels (const CBandList& bands, CHistogramDB& out) const;
};

} // namespace zanalysis

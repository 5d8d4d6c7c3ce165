#pragma once

#include "analysis/CSpectralBinsComplex.h"
#include "analysis/CSpectralBinsDouble.h"

namespace zanalysis
{

// Linear amplitude gains per bin (one row) that tilt or weight a spectrum before display.
class CSpectralWeightingBins : public CSpectralBinsDouble
{
public:
    enum EMode
    {
        modeNone = 0,
        modeTilt = 1,
        modeA = 2,
        modeB = 3,
        modeC = 4
    };

    CSpectralWeightingBins() : CSpectralBinsDouble (1.0, 0, 1, 16385) {}

    // 0 flat; 1..4 a tilt of 1.5, 3, 4.5 or 6 dB per octave; 5, 6, 7 the A, B and C curves.
    // Rebuilds the gains only when the mode or tilt changes.
    void setWeightingIndex (int index);

    // One row of the spectrum's bin count at its rate and factor, rebuilt when either differs.
    void syncTo (const CSpectralBinsComplex& spectrum);

    int getMode() const noexcept { return mode; }
    double getTilt() const noexcept { return tilt; }

    // The linear gain of each curve at f Hz.
    static double gainA (double f) noexcept;
    static double gainB (double f) noexcept;
    static double gainC (double f) noexcept;

private:
    void rebuild();

    int mode = modeNone;
    double tilt = 1.5; // dB per octave
};

} // namespace zanalysis

#pragma once

#include "analysis/CSpectralBinsGeneric.h"

namespace zanalysis
{

// Two-channel complex spectrum: the FFT block analyser's output and the input of the spectral analysers.
class CSpectralBinsComplex : public CSpectralBinsGeneric<SComplex>
{
public:
    CSpectralBinsComplex() : CSpectralBinsGeneric<SComplex> (SComplex {}, 2, 16385) {}

    // Two rows of `bins` bins (storage grows to twice that when too small).
    void setBins (int bins, int rate, double factor) { setSize (2, bins, rate, factor); }

    // Every value of every row times the gain of its bin (row 0 of `gains`).
    void applyGains (const CArrayGeneric<double>& gains)
    {
        const int n = std::min (getNumColumns(), gains.getNumColumns());
        if (gains.getNumRows() < 1)
            return;

        const double* g = gains[0];
        for (int r = 0; r < getNumRows(); ++r)
        {
            SComplex* v = getRow (r);
            for (int k = 0; k < n; ++k)
                v[k] = { v[k].re * g[k], v[k].im * g[k] };
        }
    }
};

} // namespace zanalysis

/*
 * Maps each bin of a stereo spectrum to a pan value: magnitudes are taken per channel and combined
 * as (r² − l²) / (r² + l²) after a small offset, so equal channels give 0, right only gives +1 and
 * left only gives −1.
 */
#include "analysis/CSpectralPanAnalyser.h"

#include <algorithm>

namespace zanalysis
{

CSpectralPanAnalyser::~CSpectralPanAnalyser()
{
    stopWorker();
}

void CSpectralPanAnalyser::computeBins (const CSpectralBinsComplex& spectrum, CSpectralBinsBipolar& out)
{
    magnitudes.setFromSpectrum (spectrum);
    const int n = magnitudes.getNumColumns();
    out.setSize (1, n, spectrum.getSampleRate(), spectrum.getNoiseBandwidthFactor());
    double* v = out.getRow (0);
    // A spectrum with fewer than two rows has no second channel, so every bin reads as centre.
    if (magnitudes.getNumRows() < 2)
    {
        std::fill (v, v + n, 0.0);
        return;
    }

    const double* left = magnitudes.getRow (0);
    const double* right = magnitudes.getRow (1);
    const double nyquist = spectrum.getSampleRate() * 0.5;

    for (int i = 0; i < n; ++i)
    {
        // A small offset on both magnitudes keeps faint bins near the centre; it falls as 1/f
        // above 50 Hz.
        const double f = n > 1 ? (double) i / (n - 1) * nyquist : 0.0;
        // Example: at 500 Hz the offset is 0.005 / 10 = 0.0005, while the DC bin gets 0.5. Bins
        // with zero magnitude get no offset and stay zero.
        const double e = i == 0 ? 0.5 : 0.005 / (std::max (50.0, f) / 50.0);
        const double l = left[i] > 0.0 ? left[i] + e : 0.0;
        const double r = right[i] > 0.0 ? right[i] + e : 0.0;

        if (r == 0.0)
            v[i] = l == 0.0 ? 0.0 : -1.0;
        else
        {
            const double ratio = l / r;
            v[i] = (1.0 - ratio * ratio) / (1.0 + ratio * ratio);
        }
    }
}

} // namespace zanalysis

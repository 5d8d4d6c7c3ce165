/*
 * Builds one row of linear gains per spectrum bin: flat, a dB-per-octave tilt about a pivot tied
 * to the sample rate, or the A, B or C weighting curve evaluated at each bin's frequency.
 * setWeightingIndex picks the mode and syncTo matches the row to a spectrum's size and rate.
 * Either one rebuilds the gains only when something it compares has changed.
 */
#include "analysis/CSpectralWeightingBins.h"

#include "analysis/LevelMath.h"

#include <cmath>

namespace zanalysis
{

namespace
{
constexpr double sq (double x) noexcept { return x * x; }
} // namespace

double CSpectralWeightingBins::gainA (double f) noexcept
{
    const double f2 = f * f;
    // This is the standard analogue curve, and the last factor lifts it to unit gain at 1 kHz.
    // gainB and gainC follow the same form.
    return sq (12200.0) * f2 * f2
           / ((f2 + sq (20.6)) * std::sqrt ((f2 + sq (107.7)) * (f2 + sq (737.9))) * (f2 + sq (12200.0)))
           * std::pow (10.0, 0.1);
}

double CSpectralWeightingBins::gainB (double f) noexcept
{
    const double f2 = f * f;
    return sq (12200.0) * f2 * f / ((f2 + sq (20.6)) * std::sqrt (f2 + sq (158.5)) * (f2 + sq (12200.0)))
           * std::pow (10.0, 0.0085);
}

double CSpectralWeightingBins::gainC (double f) noexcept
{
    const double f2 = f * f;
    return sq (12200.0) * f2 / ((f2 + sq (20.6)) * (f2 + sq (12200.0))) * std::pow (10.0, 0.003);
}

void CSpectralWeightingBins::setWeightingIndex (int index)
{
    int newMode = modeNone;
    double newTilt = tilt;
    if (index >= 1 && index <= 4)
    {
        newMode = modeTilt;
        newTilt = 1.5 * index;
    }
    else if (index >= 5 && index <= 7)
    {
        // Indexes outside 0..7 fall through to flat. The previous tilt is kept, so a later tilt
        // index is compared against it.
        newMode = modeA + (index - 5);
    }

    if (newMode == mode && (newMode != modeTilt || newTilt == tilt))
        return;

    mode = newMode;
    tilt = newTilt;
    rebuild();
}

void CSpectralWeightingBins::syncTo (const CSpectralBinsComplex& spectrum)
{
    // Only the row count, bin count and rate are compared. A different noise-bandwidth factor
    // alone keeps the current gains.
    if (getNumRows() == 1 && spectrum.getNumColumns() == getNumColumns() && spectrum.getSampleRate() == getSampleRate())
        return;

    setSize (1, spectrum.getNumColumns(), spectrum.getSampleRate(), spectrum.getNoiseBandwidthFactor());
    rebuild();
}

void CSpectralWeightingBins::rebuild()
{
    const int n = getNumColumns();
    if (getNumRows() < 1 || n < 1)
        return;

    double* g = getRow (0);
    const double nyquist = getSampleRate() * 0.5;
    const auto binFrequency = [&] (int i) { return n > 1 ? (double) i / (n - 1) * nyquist : 0.0; };

    switch (mode)
    {
        case modeTilt:
        {
            // The tilt pivots about a frequency tied to the rate (about 487 Hz at 44.1 kHz).
            const double reference = nyquist / 2048.0 * std::pow (2.0, 5.5);
            for (int i = 0; i < n; ++i)
            {
                // Bin 0 borrows bin 1's frequency, since log2 of 0 is unbounded. Example: 6 dB per
                // octave at twice the pivot gives 10^(6/20), about 2.
                const double f = binFrequency (std::max (1, i));
                g[i] = std::pow (10.0, tilt * fastLog2 (f / reference) / 20.0);
            }
            break;
        }

        case modeA:
        case modeB:
        case modeC:
        {
            const auto curve = mode == modeA ? &gainA : mode == modeB ? &gainB
                                                                      : &gainC;
            // Each curve falls to 0 at DC, so bin 0 gets a small fixed gain instead.
            g[0] = 1.0e-5;
            for (int i = 1; i < n; ++i)
                g[i] = curve (binFrequency (i));
            break;
        }

        default:
            std::fill (g, g + n, 1.0);
            break;
    }
}

} // namespace zanalysis

#include "analysis/CSpectralBinsMagnitude.h"

#include "analysis/LevelMath.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

void CSpectralBinsMagnitude::setFromSpectrum (const CSpectralBinsComplex& spectrum)
{
    setFromMagnitudes (spectrum, [] (double m) { return m; });
}

namespace
{
// Calibration of the band levels: a sine well inside a band reads 2.74 x 0.95 A / sqrt (octaves).
constexpr double bandLevelScale = 2.74;

// Integral over [k, k + u] (0 <= u <= 1, bin units) of the power step function that equals
// |X_j|^2 within half a bin of bin j; bins beyond the last count 0.
double partialPower (const double* m, int n, int k, double u) noexcept
{
    const double pk = k < n ? m[k] * m[k] : 0.0;
    if (u <= 0.5)
        return u * pk;
    const double pNext = k + 1 < n ? m[k + 1] * m[k + 1] : 0.0;
    return 0.5 * pk + (u - 0.5) * pNext;
}
} // namespace

void CSpectralBinsMagnitude::computeBandLevels (const CBandList& bands, CHistogramDB& out) const
{
    const int n = getNumColumns(), rows = getNumRows();
    const double delta = getBinWidth();
    const double factor = getNoiseBandwidthFactor();
    out.setSize (rows, bands.size());

    for (int b = 0; b < bands.size(); ++b)
    {
        const auto& band = bands[b];
        const double octaves = std::log2 (band.upper) - std::log2 (band.lower);
        const double pL = delta > 0.0 ? std::max (0.0, band.lower / delta) : 0.0;
        const double pU = delta > 0.0 ? std::min ((double) n, band.upper / delta) : 0.0; // nothing lies beyond bin n - 1

        for (int r = 0; r < rows; ++r)
        {
            const double* m = getRow (r);
            double power = 0.0;
            for (int k = (int) pL; k < n && k < pU; ++k)
                power += partialPower (m, n, k, std::min (1.0, pU - k)) - partialPower (m, n, k, std::max (0.0, pL - k));

            auto& bar = out[r][b];
            bar.lowerEdge = band.lower;
            bar.upperEdge = band.upper;
            bar.centre = band.centre;
            bar.value = octaves > 0.0 && factor > 0.0
                            ? fastGainToDecibels (bandLevelScale * std::sqrt (std::max (0.0, power) / octaves / factor))
                            : kNoValue;
        }
    }
}

} // namespace zanalysis

/*
 * Updates bipolar bins over time and folds them into bands. Every update syncs to its source
 * first, then applies one per-bin rule through updateEach: a hold against a stamp, an exponential
 * average or an infinite average. bandValues maps each band to a bin range and lets a fold
 * (minimum, maximum or weighted mean) fill one bar per row and band.
 */
#include "analysis/CSpectralBinsBipolar.h"

#include "analysis/SpectralRules.h"

#include <algorithm>

namespace zanalysis
{

void CSpectralBinsBipolar::updateUpperHold (const CSpectralBinsBipolar& source, double dt, double holdSeconds, double release)
{
    syncTo (source);
    holdElapsed += dt;
    // holdElapsed is the clock the stamps are measured against; it grows by dt on every hold
    // update, upper or lower.
    const double now = holdElapsed, h = bipolarReleaseStep (dt, release);
    updateEach (source, [&] (double& v, double s, double& stamp) { holdStep<1> (v, s, stamp, now, holdSeconds, h); });
}

void CSpectralBinsBipolar::updateLowerHold (const CSpectralBinsBipolar& source, double dt, double holdSeconds, double release)
{
    syncTo (source);
    holdElapsed += dt;
    const double now = holdElapsed, h = bipolarReleaseStep (dt, release);
    updateEach (source, [&] (double& v, double s, double& stamp) { holdStep<-1> (v, s, stamp, now, holdSeconds, h); });
}

void CSpectralBinsBipolar::updateAverage (const CSpectralBinsBipolar& source, double dt, double timeConstant)
{
    syncTo (source);
    // a weighs the previous value and 1 - a the new one, so a = 0 just copies the source.
    const double a = averagingCoefficient (dt, timeConstant);
    updateEach (source, [&] (double& v, double s, double&) { v = (1.0 - a) * s + a * v; });
}

void CSpectralBinsBipolar::updateInfinite (const CSpectralBinsBipolar& source, double dt)
{
    syncTo (source);
    // The weight is dt over the time accumulated before this update; the first update after a
    // reset (elapsed zero) takes the source outright.
    const double w = infiniteElapsed == 0.0 ? 1.0 : dt / infiniteElapsed;
    updateEach (source, [&] (double& v, double s, double&) { v = w * s + (1.0 - w) * v; });
    infiniteElapsed += dt;
}

template <typename Fold>
void CSpectralBinsBipolar::bandValues (const CBandList& bands, CHistogramBipolar& out, Fold&& fold) const
{
    const int n = getNumColumns();
    const double delta = getBinWidth();
    out.setSize (getNumRows(), bands.size());

    for (int b = 0; b < bands.size(); ++b)
    {
        const auto& band = bands[b];
        // Edge bins beyond the last one are left out (only the upper index is clamped by the
        // band rule itself, so a band above half the rate must not reach past the bins).
        const double pL = delta > 0.0 ? band.lower / delta : (double) n;
        const int lo = pL < n ? std::max (0, (int) pL) : n;
        // A bin width of zero or less, or a band starting at or above bin n, leaves lo > hi, an
        // empty range.
        const int hi = delta > 0.0 ? (int) std::min ((double) n - 1, band.upper / delta) : -1;

        for (int r = 0; r < getNumRows(); ++r)
        {
            auto& bar = out[r][b];
            bar.lowerEdge = band.lower;
            bar.upperEdge = band.upper;
            bar.centre = band.centre;
            bar.value = fold (getRow (r), lo, hi, band, delta);
        }
    }
}

void CSpectralBinsBipolar::bandMinimum (const CBandList& bands, CHistogramBipolar& out) const
{
    bandValues (bands, out, [] (const double* v, int lo, int hi, const SFrequencyBand&, double) {
        // With no bins in range the constant is returned unchanged.
        double m = kEmptyBandMinimum;
        for (int k = lo; k <= hi; ++k)
            m = std::min (m, v[k]);
        return m;
    });
}

void CSpectralBinsBipolar::bandMaximum (const CBandList& bands, CHistogramBipolar& out) const
{
    bandValues (bands, out, [] (const double* v, int lo, int hi, const SFrequencyBand&, double) {
        double m = kEmptyBandMaximum;
        for (int k = lo; k <= hi; ++k)
            m = std::max (m, v[k]);
        return m;
    });
}

void CSpectralBinsBipolar::bandMean (const CBandList& bands, CHistogramBipolar& out) const
{
    bandValues (bands, out, [] (const double* v, int lo, int hi, const SFrequencyBand& band, double delta) {
        // An empty band averages to 0, and a one-bin band is that bin's value.
        if (hi < lo)
            return 0.0;
        if (hi == lo)
            return v[lo];

        // The edge bins count by the share of their width inside the band (at most whole).
        const double wLo = std::clamp (1.0 - (band.lower - lo * delta) / delta, 0.0, 1.0);
        const double wHi = std::clamp ((band.upper - hi * delta) / delta, 0.0, 1.0);
        double sum = wLo * v[lo] + wHi * v[hi], weight = wLo + wHi;
        for (int k = lo + 1; k < hi; ++k)
        {
            sum += v[k];
            weight += 1.0;
        }
        return weight > 0.0 ? sum / weight : 0.0;
    });
}

} // namespace zanalysis

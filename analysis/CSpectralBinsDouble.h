#pragma once

#include "analysis/CSpectralBinsComplex.h"
#include "analysis/CSpectralBinsGeneric.h"
#include "analysis/GraphRecords.h"

#include <cmath>

namespace zanalysis
{

// Real values per channel and bin, and the curves drawn from them: each interval between two
// bins gets a polynomial section, and each display point of a logarithmic axis takes the
// minimum and maximum of the sections it covers. Peak-preserving sections (curve kind 0) keep
// the height of a spectral peak that lies between two bins; plain cubic ones (kind 1) follow the
// bins smoothly.
class CSpectralBinsDouble : public CSpectralBinsGeneric<double>
{
public:
    struct CurveSection
    {
        int type = 0; // 0 cubic, 1 parabola rising to a peak, 2 parabola falling from a peak
        bool valid = false;
        double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0;
        bool hasExtremum = false;
        double extremumPosition = 0.0; // 0 <= t < 1 within the interval
        double extremumValue = 0.0;
    };

    CSpectralBinsDouble (double fillValue, int curveKind, int rows = 2, int bins = 16385);

    int getCurveKind() const noexcept { return curveKind; }

    // Sections for every interval k = 0 .. n - 2 of every row; x is the ratio of a display
    // point's lower to its upper edge frequency.
    void buildPeakSections (double x);
    void buildCubicSections (double x);
    const CArrayGeneric<CurveSection>& getSections() const noexcept { return sections; }

    static double evaluateCurveSection (const CurveSection& s, double t) noexcept;

    // One value per row and display point i = 0 .. points - 1, spaced logarithmically from the
    // lowest to the highest frequency. A point that starts beyond the last bin reads the fill value.
    void buildMinimumCurve (CArrayGeneric<SValueWithFreq>& out, double lowestHz, double highestHz, int points);
    void buildMaximumCurve (CArrayGeneric<SValueWithFreq>& out, double lowestHz, double highestHz, int points);
    void buildRangeCurve (CArrayGeneric<SValueRangeWithFreq>& out, double lowestHz, double highestHz, int points);

protected:
    // Same rows, bins, rate and factor as the spectrum; each value f (sqrt(re^2 + im^2)).
    template <typename Fn>
    void setFromMagnitudes (const CSpectralBinsComplex& spectrum, Fn&& f)
    {
        const int n = spectrum.getNumColumns();
        setSize (spectrum.getNumRows(), n, spectrum.getSampleRate(), spectrum.getNoiseBandwidthFactor());
        for (int r = 0; r < getNumRows(); ++r)
        {
            const SComplex* x = spectrum.getRow (r);
            double* v = getRow (r);
            for (int k = 0; k < n; ++k)
                v[k] = f (std::sqrt (x[k].re * x[k].re + x[k].im * x[k].im));
        }
    }

private:
    template <typename Emit>
    void walkDisplayPoints (double lowestHz, double highestHz, int points, Emit&& emit);

    template <bool peaks>
    void buildSections (double x);
    void prepareSections();
    // The four bins around interval k (indices clamped), as the sections see them.
    void sectionInputs (int row, int k, double& c, double& a, double& b, double& d) const noexcept;

    CArrayGeneric<CurveSection> sections; // sized when first built
    int curveKind;
};

} // namespace zanalysis

#include "analysis/CSpectralBinsDouble.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

CSpectralBinsDouble::CSpectralBinsDouble (double fillValue, int kind, int rows, int bins)
    : CSpectralBinsGeneric<double> (fillValue, rows, bins), curveKind (kind)
{
}

void CSpectralBinsDouble::prepareSections()
{
    sections.setSize (getNumRows(), getNumColumns());
}

namespace
{
// Peak-preserving sections work on levels in dB. A bin far below its neighbours (a null of the
// window's response, or an exact 0 read as the no-value level) would make the cubic through it
// overshoot by decibels next to a loud peak, so levels count from this floor.
constexpr double sectionFloorDecibels = -200.0;
} // namespace

void CSpectralBinsDouble::sectionInputs (int row, int k, double& c, double& a, double& b, double& d) const noexcept
{
    const int n = getNumColumns();
    const double* v = getRow (row);
    c = v[std::max (0, k - 1)];
    a = v[k];
    b = v[k + 1];
    d = v[std::min (n - 1, k + 2)];

    if (curveKind == 0)
    {
        c = std::max (c, sectionFloorDecibels);
        a = std::max (a, sectionFloorDecibels);
        b = std::max (b, sectionFloorDecibels);
        d = std::max (d, sectionFloorDecibels);
    }
}

namespace
{
void setCubic (CSpectralBinsDouble::CurveSection& s, double x, double c, double a, double b, double d) noexcept
{
    s.type = 0;
    s.hasExtremum = false;
    s.c0 = a;
    s.c1 = ((x - 1.0) * a - x * c + b) / 2.0;
    s.c2 = -((x + 1.0) * a - x * c - b) / 2.0;
    s.c3 = ((x * x + 2.0 * x) * a - x * x * c - 2.0 * x * b + d - b) / (2.0 * x);
}

// A parabola keeps a peak's height where the bins rise to it or fall from it; elsewhere the
// cubic. Returns false when neither shape applies.
bool setPeakParabola (CSpectralBinsDouble::CurveSection& s, double x, double c, double a, double b, double d) noexcept
{
    if (a < b && b > d && a > c)
    {
        // Rising to a peak at b: the parabola through (0, a), (1, b), (1 + x, d).
        s.type = 1;
        s.c0 = ((-x - 1.0) * b + d + a * x) / (x * x + x);
        s.c1 = -((-x * x - 2.0 * x - 1.0) * b + d + (x * x + 2.0 * x) * a) / (x * x + x);
    }
    else if (a > c && a > b && b > d)
    {
        // Falling from a peak at a: the parabola through (-1 / x, c), (0, a), (1, b).
        s.type = 2;
        s.c0 = ((b - a) * x + x * x * c - x * x * a) / (x + 1.0);
        s.c1 = -(x * x * c - b - x * x * a + a) / (x + 1.0);
    }
    else
    {
        return false;
    }

    s.c2 = a;
    s.c3 = 0.0;
    s.hasExtremum = false;
    if (s.c0 != 0.0)
    {
        const double t = -s.c1 / (2.0 * s.c0);
        if (t >= 0.0 && t < 1.0)
        {
            s.hasExtremum = true;
            s.extremumPosition = t;
            s.extremumValue = s.c0 * t * t + s.c1 * t + s.c2;
        }
    }
    return true;
}
} // namespace

template <bool peaks>
void CSpectralBinsDouble::buildSections (double x)
{
    prepareSections();
    const int n = getNumColumns();

    for (int r = 0; r < getNumRows(); ++r)
    {
        CurveSection* out = sections[r];
        for (int k = 0; k + 1 < n; ++k)
        {
            double c, a, b, d;
            sectionInputs (r, k, c, a, b, d);
            auto& s = out[k];
            s.valid = true;
            if (! (peaks && setPeakParabola (s, x, c, a, b, d)))
                setCubic (s, x, c, a, b, d);
        }
    }
}

void CSpectralBinsDouble::buildCubicSections (double x) { buildSections<false> (x); }
void CSpectralBinsDouble::buildPeakSections (double x) { buildSections<true> (x); }

namespace
{
constexpr double invalidSectionValue = -99999999.0;
} // namespace

double CSpectralBinsDouble::evaluateCurveSection (const CurveSection& s, double t) noexcept
{
    switch (s.type)
    {
        case 0: return s.c3 * (t - 1.0) * t * t + s.c2 * t * t + s.c1 * t + s.c0;
        case 1:
        case 2: return s.c0 * t * t + s.c1 * t + s.c2;
        default: return invalidSectionValue;
    }
}

namespace
{
// A section's value over the stretch [p, q] of its interval: its extremum when that lies
// within, else its value at the stretch's middle.
double stretchValue (const CSpectralBinsDouble::CurveSection& s, double p, double q) noexcept
{
    if (s.hasExtremum && p <= s.extremumPosition && s.extremumPosition < q)
        return s.extremumValue;
    return CSpectralBinsDouble::evaluateCurveSection (s, 0.5 * (p + q));
}
} // namespace

template <typename Emit>
void CSpectralBinsDouble::walkDisplayPoints (double lowestHz, double highestHz, int points, Emit&& emit)
{
    if (points <= 0)
        return;

    const double octaves = std::log2 (highestHz / lowestHz);
    if (curveKind == 0)
        buildPeakSections (std::exp2 (-octaves / points));
    else
        buildCubicSections (std::exp2 (-octaves / points));

    // Only intervals 0 .. n - 2 have a section: the last bin has no right neighbour.
    const int lastSection = getNumColumns() - 2;
    const double delta = getBinWidth();
    const double fill = getDefaultValue();

    for (int i = 0; i < points; ++i)
    {
        const double f1 = lowestHz * std::exp2 ((i - 0.5) * octaves / points);
        const double f2 = lowestHz * std::exp2 ((i + 0.5) * octaves / points);
        const double frequency = 0.5 * (f1 + f2);

        if (lastSection < 0 || ! (delta > 0.0) || ! (f1 / delta < lastSection + 1.0))
        {
            for (int r = 0; r < getNumRows(); ++r)
                emit (r, i, frequency, fill, fill);
            continue;
        }

        const int k1 = std::max (0, (int) (f1 / delta));
        const double u1 = std::max (0.0, (f1 - k1 * delta) / delta);
        int k2;
        double u2;
        if (f2 / delta >= lastSection + 1.0)
        {
            k2 = lastSection;
            u2 = 1.0;
        }
        else
        {
            k2 = (int) (f2 / delta);
            u2 = (f2 - k2 * delta) / delta;
        }

        for (int r = 0; r < getNumRows(); ++r)
        {
            const CurveSection* s = sections[r];
            double lo, hi;
            if (k1 == k2)
            {
                lo = hi = stretchValue (s[k1], u1, u2);
            }
            else
            {
                const double first = stretchValue (s[k1], u1, 1.0), last = stretchValue (s[k2], 0.0, u2);
                lo = std::min (first, last);
                hi = std::max (first, last);
                for (int k = k1 + 1; k < k2; ++k)
                {
                    const double v = stretchValue (s[k], 0.0, 1.0);
                    lo = std::min (lo, v);
                    hi = std::max (hi, v);
                }
            }
            emit (r, i, frequency, lo, hi);
        }
    }
}

void CSpectralBinsDouble::buildMinimumCurve (CArrayGeneric<SValueWithFreq>& out, double lowestHz, double highestHz, int points)
{
    out.setSize (getNumRows(), std::max (0, points));
    walkDisplayPoints (lowestHz, highestHz, points, [&] (int r, int i, double f, double lo, double) { out[r][i] = { lo, f }; });
}

void CSpectralBinsDouble::buildMaximumCurve (CArrayGeneric<SValueWithFreq>& out, double lowestHz, double highestHz, int points)
{
    out.setSize (getNumRows(), std::max (0, points));
    walkDisplayPoints (lowestHz, highestHz, points, [&] (int r, int i, double f, double, double hi) { out[r][i] = { hi, f }; });
}

void CSpectralBinsDouble::buildRangeCurve (CArrayGeneric<SValueRangeWithFreq>& out, double lowestHz, double highestHz, int points)
{
    out.setSize (getNumRows(), std::max (0, points));
    walkDisplayPoints (lowestHz, highestHz, points, [&] (int r, int i, double f, double lo, double hi) { out[r][i] = { lo, hi, f }; });
}

} // namespace zanalysis

/*
 * Counts values into fixed-width bins starting at the range minimum, and answers share, percentile
 * and smoothed-curve queries from those counts. Every access to counts and total happens under the
 * lock. getSmoothedCurve copies the counts into a snapshot under the lock and smooths that copy
 * without holding it.
 */
#include "analysis/CStatisticalHistogram.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

// Example: a range of 0 to 10 with width 3 gives ceil(3.33) = 4 bins, the last one reaching 12. An
// inverted range gives 0 bins.
CStatisticalHistogram::CStatisticalHistogram (SValueMinMax range, double width)
    : valueRange (range), binWidth (width),
      binCount (std::max (0, (int) std::ceil ((range.maximum - range.minimum) / width))),
      counts ((size_t) binCount, 0), snapshot ((size_t) binCount, 0)
{
    window.reserve (40);
}

void CStatisticalHistogram::addValue (double x)
{
    // Truncation toward zero puts values less than one bin below the minimum into bin 0.
    const double position = (x - valueRange.minimum) / binWidth;
    // The negated test also drops NaN positions. Kept values lie strictly between −1 and binCount.
    if (! (position > -1.0 && position < (double) binCount))
        return;

    const int i = (int) position;
    const juce::ScopedLock sl (lock);
    ++counts[(size_t) i];
    ++total;
}

void CStatisticalHistogram::reset()
{
    const juce::ScopedLock sl (lock);
    std::fill (counts.begin(), counts.end(), 0);
    std::fill (snapshot.begin(), snapshot.end(), 0);
    total = 0;
}

int CStatisticalHistogram::getTotal() const
{
    const juce::ScopedLock sl (lock);
    return total;
}

double CStatisticalHistogram::getShareAtOrAbove (double value) const
{
    const double position = (value - valueRange.minimum) / binWidth;
    const juce::ScopedLock sl (lock);
    if (total == 0)
        return 0.0;
    // Values below the reach of bin 0 count as all at or above. A position between −1 and 0 starts
    // the sum at bin 0.
    if (position <= -1.0)
        return 1.0;
    if (! (position < (double) binCount))
        return 0.0;

    int sum = 0;
    for (int i = std::max (0, (int) position); i < binCount; ++i)
        sum += counts[(size_t) i];
    return (double) sum / total;
}

double CStatisticalHistogram::getPercentile (double percent) const
{
    const juce::ScopedLock sl (lock);
    if (total == 0)
        return 0.0;

    // The target is truncated, so 0 % matches the first bin at once. A percent above 100 is never
    // reached and returns 0.
    const int target = (int) (total * percent / 100.0);
    int sum = 0;
    for (int i = 0; i < binCount; ++i)
    {
        sum += counts[(size_t) i];
        if (sum >= target)
            return valueRange.minimum + i * binWidth;
    }
    return 0.0;
}

void CStatisticalHistogram::getSmoothedCurve (CArrayGeneric<double>& out, int points, SValueMinMax range, double width)
{
    out.setSize (1, points);
    {
        const juce::ScopedLock sl (lock);
        snapshot = counts;
    }

    // The half width is rounded to whole bins: width 2 over bins of 0.5 gives half = 2, a 5-tap
    // raised cosine whose end taps are 0. The window is rebuilt only when that tap count changes.
    const int half = (int) (width / binWidth * 0.5 + 0.5);
    if ((int) window.size() != 2 * half + 1)
    {
        window.resize ((size_t) (2 * half + 1));
        for (int i = 0; i <= 2 * half; ++i)
            window[(size_t) i] = half == 0 ? 1.0 : 0.5 - 0.5 * std::cos (i * 2.0 * M_PI / (2 * half));
    }

    double peak = 0.0;
    double* o = out[0];
    for (int i = 0; i < points; ++i)
    {
        const double v = range.minimum + (range.maximum - range.minimum) / points * i;
        const int h = (int) ((v - valueRange.minimum) / binWidth);
        double s = 0.0;
        // Points whose window would reach below bin 0 or into the last two bins read 0.
        if (h - half >= 0 && h + half < binCount - 2)
            for (int k = 0; k <= 2 * half; ++k)
                s += snapshot[(size_t) (h - half + k)] * window[(size_t) k];
        o[i] = s;
        peak = std::max (peak, s);
    }

    if (peak <= 0.5)
        out.fill (0.0);
    else
        for (int i = 0; i < points; ++i)
            o[i] /= peak;
}

} // namespace zanalysis

#pragma once

#include "analysis/CArrayGeneric.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace zanalysis
{

// A histogram of arbitrary values with percentiles and a smoothed, peak-normalised distribution
// curve. Counts change and are read only under its lock, so another thread sees whole updates.
class CStatisticalHistogram
{
public:
    CStatisticalHistogram (SValueMinMax valueRange, double binWidth);
    virtual ~CStatisticalHistogram() = default;

    void addValue (double x);
    void reset();

    // Lower edge of the first bin at which the running count reaches p % of the total; 0 when empty.
    double getPercentile (double percent) const;

    // N points from range.minimum to one step short of range.maximum, smoothed with a raised
    // cosine `width` wide and scaled so the peak is 1 (all zero when the peak is 0.5 or less).
    void getSmoothedCurve (CArrayGeneric<double>& out, int points, SValueMinMax range, double width);

    // Share (0..1) of the values in the bin holding `value` and the bins above it: 1 below the
    // first bin, 0 past the last, 0 when empty.
    double getShareAtOrAbove (double value) const;

    int getTotal() const;
    int getBinCount() const noexcept { return binCount; }

private:
    SValueMinMax valueRange;
    double binWidth;
    int binCount;
    std::vector<int> counts, snapshot;
    int total = 0;
    juce::CriticalSection lock;
    std::vector<double> window;
};

} // namespace zanalysis

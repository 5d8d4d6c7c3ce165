/*
 * Bins loudness windows into a fixed LUFS grid so gated means and percentiles need only one pass
 * over the used bins. addBlock counts each in-range window in its bin and also sums its exact
 * power. Both queries use locate and findExcludedEnd to find where the gate cuts the bins. The
 * gated mean then subtracts the excluded windows, while the percentile range walks the counts from
 * both ends.
 */
#include "analysis/CLoudnessHistogram.h"

#include "analysis/LevelMath.h"

#include <cmath>

namespace zanalysis
{

CLoudnessHistogram::CLoudnessHistogram (double minimumLufs, double maximumLufs, double binsPerLU)
    : minimum (minimumLufs), maximum (maximumLufs), resolution (binsPerLU), binWidth (1.0 / binsPerLU),
      binCount ((int) ((maximumLufs - minimumLufs) * binsPerLU + 1.5)),
      counts ((size_t) binCount, 0), binPower ((size_t) binCount)
{
    // Each bin's power is taken at its lower edge, and getGatedLoudness subtracts excluded windows
    // at that power.
    for (int i = 0; i < binCount; ++i)
        binPower[(size_t) i] = powerFromLufs (minimum + i * binWidth);
    // reset puts lowestUsed at the top and highestUsed at 0, so the first added window sets both.
    reset();
}

void CLoudnessHistogram::reset()
{
    std::fill (counts.begin(), counts.end(), 0);
    blockCount = 0;
    lowestUsed = binCount - 1;
    highestUsed = 0;
    totalPower = 0.0;
}

void CLoudnessHistogram::addBlock (const SLoudnessBlock& block)
{
    const double x = block.loudness;
    // The negated test also rejects NaN loudness, which fails every comparison.
    if (! (x >= minimum && x <= maximum))
        return;

    // The min keeps a value at or near maximum inside the last bin.
    const int i = std::min (binCount - 1, (int) ((x - minimum) * resolution));
    ++counts[(size_t) i];
    ++blockCount;
    highestUsed = std::max (highestUsed, i);
    lowestUsed = std::min (lowestUsed, i);
    totalPower += block.meanSquareLeft + block.meanSquareRight;
}

CLoudnessHistogram::GatePosition CLoudnessHistogram::locate (double gateLufs) const
{
    // The gate is found as a bin number and a fraction of that bin lying below it. For example,
    // with minimum -90 and 40 bins per LU, -70.01 gives x = 799.6, so bin 799 with fraction about
    // 0.6.
    const double x = (gateLufs - minimum) * resolution;
    const double b = std::floor (x);
    if (b >= binCount)
        return { binCount - 1, 1.0 };
    if (b < 0.0)
        return { 0, 0.0 };
    return { (int) b, x - b };
}

bool CLoudnessHistogram::findExcludedEnd (const GatePosition& gate, int& bin, double& fraction) const
{
    // Nothing is excluded when the histogram is empty or every used bin lies above the gate's bin.
    if (blockCount == 0 || lowestUsed > gate.bin)
        return false;

    bin = gate.bin;
    fraction = gate.fraction;
    // When every used bin is below the gate, the end moves to just past the highest used bin with
    // no fraction, so all windows are excluded.
    if (highestUsed < gate.bin)
    {
        bin = highestUsed + 1;
        fraction = 0.0;
    }
    return true;
}

double CLoudnessHistogram::getGatedLoudness (double gateLufs) const
{
    int excluded = 0;
    double excludedPower = 0.0;

    int j;
    double f;
    if (findExcludedEnd (locate (gateLufs), j, f))
    {
        for (int i = lowestUsed; i < j; ++i)
        {
            excluded += counts[(size_t) i];
            excludedPower += counts[(size_t) i] * binPower[(size_t) i];
        }
        if (j < binCount)
        {
            // The part of the gate's own bin that lies below the gate, in whole windows.
            const int k = (int) (counts[(size_t) j] * f + 0.5);
            // The gate bin's share is rounded to whole windows. For example, 7 windows with
            // fraction 0.6 give 4.2 + 0.5, truncated to 4.
            excluded += k;
            excludedPower += k * binPower[(size_t) j];
        }
    }

    const int n = blockCount - excluded;
    // Every window fell below the gate.
    if (n <= 0)
        return kNoValue;
    return lufsFromPower ((totalPower - excludedPower) / n);
}

CLoudnessHistogram::Range CLoudnessHistogram::getPercentileRange (double gateLufs) const
{
    const auto gate = locate (gateLufs);
    // count returns 0 outside the grid, because the bin index it gets can sit one past the last
    // bin.
    auto count = [this] (int i) { return i >= 0 && i < binCount ? (double) counts[(size_t) i] : 0.0; };

    double below = 0.0;
    int j;
    double f;
    if (findExcludedEnd (gate, j, f))
    {
        for (int i = lowestUsed; i < j; ++i)
            below += counts[(size_t) i];
        // Unlike the gated mean, the gate bin's share stays fractional here.
        below += count (j) * f;
    }
    const double remaining = blockCount - below;

    // Low percentile: walk up from the gate over 10 % of the remaining windows.
    int i = gate.bin;
    // The walk starts at the gate bin's lower edge, so the part of that bin below the gate is
    // added to the target. For example, 200 remaining windows set a target of 20 above the gate.
    double a = gate.fraction * count (gate.bin) + remaining * 10.0 / 100.0;
    // Whole bins are consumed while their count does not exceed what is left of the target.
    while (i < binCount && counts[(size_t) i] <= a)
    {
        a -= counts[(size_t) i];
        ++i;
    }
    double fl = 0.0;
    if (i < binCount)
    {
        const double c = counts[(size_t) i];
        fl = c < 1.0 ? 0.0 : a / c;
    }
    else
    {
        // The walk ran off the top, so the low value becomes the upper edge of the highest used
        // bin.
        i = highestUsed + 1;
    }

    // High percentile: walk down from the top over 5 % of them (the constant is 1 - 0.95 in doubles).
    int top = highestUsed + 1;
    // h starts negative by 5 % of the remaining windows and rises as bins are added from the top.
    // For example, with 100 remaining, bins of 3 then 4 windows bring it to about -2 and then 2,
    // giving fh = 2 / 4, the middle of the second bin.
    double h = -remaining * 0.050000000000000044;
    while (h < 0.0 && top > lowestUsed)
    {
        h += counts[(size_t) (top - 1)];
        --top;
    }
    double fh = 0.0;
    // If h is still negative, the walk reached lowestUsed and the high value is that bin's lower
    // edge.
    if (h >= 0.0)
    {
        const double c = count (top);
        fh = c < 1.0 ? 0.0 : h / c;
    }

    const double w = binWidth;
    // Each value is interpolated linearly between a bin's lower and upper edge by its fraction.
    return { (minimum + i * w) * (1.0 - fl) + (minimum + (i + 1) * w) * fl,
             (minimum + top * w) * (1.0 - fh) + (minimum + (top + 1) * w) * fh };
}

} // namespace zanalysis

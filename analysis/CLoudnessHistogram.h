#pragma once

#include "analysis/SLoudnessBlock.h"

#include <vector>

namespace zanalysis
{

// A histogram of loudness windows that yields a gated mean loudness and a percentile range in
// one pass over the used bins. The mean uses the exact power of every window and removes the
// excluded ones at their bin's lower-edge power.
class CLoudnessHistogram
{
public:
    struct Range
    {
        double low = kNoValue;
        double high = kNoValue;
    };

    CLoudnessHistogram (double minimumLufs, double maximumLufs, double binsPerLU);

    void addBlock (const SLoudnessBlock& block);
    void reset();

    // Mean loudness of the windows at or above the gate, or kNoValue when there are none.
    double getGatedLoudness (double gateLufs) const;

    // 10th and 95th percentiles of the windows at or above the gate, interpolated inside bins.
    Range getPercentileRange (double gateLufs) const;

    int getBlockCount() const noexcept { return blockCount; }
    int getBinCount() const noexcept { return binCount; }

private:
    struct GatePosition
    {
        int bin;
        double fraction;
    };

    GatePosition locate (double gateLufs) const;
    // The first bin at or above the gate and how much of it lies below, or false when nothing lies below.
    bool findExcludedEnd (const GatePosition& gate, int& bin, double& fraction) const;

    double minimum, maximum, resolution, binWidth;
    int binCount;
    int blockCount = 0;
    int lowestUsed = 0, highestUsed = 0;
    std::vector<int> counts;
    std::vector<double> binPower;
    double totalPower = 0.0;
};

} // namespace zanalysis

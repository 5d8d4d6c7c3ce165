#pragma once

#include "analysis/CArrayGeneric.h"
#include "analysis/graphs/GraphLabels.h"

#include <vector>

namespace zanalysis
{

// Picks a value-axis range from recent history and glides the shown range towards it. The target
// follows the data at most once per interval: it grows whenever the data leave it and shrinks only
// when it is more than one quantum wider than the data need.
class CAutoRanger
{
public:
    CAutoRanger();
    virtual ~CAutoRanger() = default;

    // Collects the lower value of every {minimum, maximum} entry with a value above threshold from
    // history (and from second, when given), and moves the target when the interval has passed and
    // at least a tenth of history's columns took part. A series that collected nothing adds no
    // lower limit of its own.
    void computeRange (const CArrayGeneric<SValueMinMax>& history, double threshold,
                       const CArrayGeneric<SValueMinMax>* second = nullptr);

    // Advances the gliding by dt seconds (reset: the display takes the target at once) and
    // answers the display range.
    SValueRange smooth (double dt, bool reset);

    // Target and display both become range; the interval clock starts again.
    void setRange (SValueRange range);

    // The range shown before any data arrive: the widest span that reaches down to the floor.
    SValueRange defaultRange() const;

    double targetLow = 1e13, targetHigh = -1e13;
    double displayLow = 1e13, displayHigh = -1e13;
    double floor = 0.0;
    double topLimit = 0.0;
    double minSpan = 0.0, maxSpan = 0.0;
    double quantum = 1.0;
    double timeConstant = 0.5; // s
    double percentile = 0.0;   // fraction of the collected values below the lower limit
    double elapsed = 3.0;      // s since the target last changed
    double interval = 0.0;     // s between target changes at least

private:
    // Appends the lower values of history's entries above threshold to workBuffer from offset on;
    // answers their count and raises maxAll by every entry's maximum.
    int collect (const CArrayGeneric<SValueMinMax>& history, double threshold, double& maxAll);
    double percentileOfCollected (int count);

    std::vector<double> workBuffer;
};

} // namespace zanalysis

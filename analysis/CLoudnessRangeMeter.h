#pragma once

#include "analysis/CLoudnessHistogram.h"

namespace zanalysis
{

// Loudness range: 3 s windows above -70 LUFS and above 20 LU below their mean; the range is the
// distance between their 10th and 95th percentiles. Cached until a window is added.
class CLoudnessRangeMeter
{
public:
    CLoudnessRangeMeter();

    void start() noexcept { accumulating = true; }
    void stop() noexcept { accumulating = false; }
    bool isAccumulating() const noexcept { return accumulating; }

    // Only while accumulating.
    void addBlock (const SLoudnessBlock& window);

    void update();
    CLoudnessHistogram::Range getRange();
    double getLoudnessRange();
    bool isValid();

    // Clears the histogram and the result; accumulating keeps its state.
    void reset();

private:
    void ensureUpToDate();

    CLoudnessHistogram histogram { -90.0, 32.0, 40.0 };
    bool valid = false, accumulating = false, upToDate = false;
    CLoudnessHistogram::Range range;
};

} // namespace zanalysis

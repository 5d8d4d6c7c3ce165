#pragma once

#include "analysis/CHistogramBars.h"

namespace zanalysis
{

// Band levels in dB. Averages are taken over amplitudes, not levels.
class CHistogramDB : public CHistogramBars
{
public:
    CHistogramDB() : CHistogramBars (kNoValue) {}

    // Each update first syncs to the source (see syncTo).
    void updatePeakHold (const CHistogramDB& source, double dt, double holdSeconds, double releaseDbPerSecond);
    void updateAverage (const CHistogramDB& source, double dt, double timeConstant);
    void updateInfinite (const CHistogramDB& source, double dt);
};

} // namespace zanalysis

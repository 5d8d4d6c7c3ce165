#pragma once

#include "analysis/CHistogramBars.h"

namespace zanalysis
{

// Band values in -1..+1 with an upper and a lower envelope.
class CHistogramBipolar : public CHistogramBars
{
public:
    CHistogramBipolar() : CHistogramBars (0.0) {}

    // Each update first syncs to the source (see syncTo). A release of 10 moves a held value
    // by 0.5 per second; 0 or less holds it until a reset.
    void updateUpperHold (const CHistogramBipolar& source, double dt, double holdSeconds, double release);
    void updateLowerHold (const CHistogramBipolar& source, double dt, double holdSeconds, double release);
    void updateAverage (const CHistogramBipolar& source, double dt, double timeConstant);
    void updateInfinite (const CHistogramBipolar& source, double dt);
};

} // namespace zanalysis

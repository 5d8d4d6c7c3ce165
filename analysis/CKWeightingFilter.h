#pragma once

#include "analysis/CArrayGeneric.h"

#include <array>

namespace zanalysis
{

// The two-stage K-weighting filter of ITU-R BS.1770-4 (high shelf, then high pass) for two
// channels, in double precision, direct form I. Coefficients follow from the analog prototype at
// any rate; at 48 kHz they equal the standard's table.
class CKWeightingFilter
{
public:
    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    CKWeightingFilter();

    // Zeroes both stages' states and computes the coefficients for the rate.
    void setSampleRate (int rate);
    void resetState();

    // Filters the input (rows = channels; the first two are filtered) into the output array.
    void process (const CArrayGeneric<double>& input);
    const CArrayGeneric<double>& getOutput() const noexcept { return output; }

    const Coefficients& getShelfCoefficients() const noexcept { return shelf.c; }
    const Coefficients& getHighPassCoefficients() const noexcept { return highPass.c; }

private:
    struct ChannelState
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    struct Stage
    {
        Coefficients c;
        std::array<ChannelState, 2> state;
    };

    static void processStage (Stage& stage, const CArrayGeneric<double>& source, CArrayGeneric<double>& destination);

    CArrayGeneric<double> output { 0.0, 2, 1024 };
    CArrayGeneric<double> work { 0.0, 2, 1024 };
    Stage shelf, highPass;
};

} // namespace zanalysis

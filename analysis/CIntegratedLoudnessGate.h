#pragma once

#include "analysis/CLoudnessHistogram.h"

namespace zanalysis
{

// Integrated loudness: absolute gate -70 LUFS, then the relative gate 10 LU below the
// absolutely gated mean. The result is cached until a window is added.
class CIntegratedLoudnessGate
{
public:
    CIntegratedLoudnessGate();

    void start() noexcept { accumulating = true; }
    void stop() noexcept { accumulating = false; }
    bool isAccumulating() const noexcept { return accumulating; }

    // Only while accumulating.
    void addBlock (const SLoudnessBlock& window);

    void update();
    double getLoudness();
    bool isValid();

    // Clears the histogram and the result; accumulating keeps its state.
    void reset();

private:
    CLoudnessHistogram histogram { -80.0, 32.0, 20.0 };
    bool valid = false, accumulating = false, upToDate = false;
    double result = kNoValue;
};

} // namespace zanalysis

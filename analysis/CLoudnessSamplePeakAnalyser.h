#pragma once

#include "analysis/CLoudnessPeakAnalyserBase.h"

namespace zanalysis
{

// Peaks in dB of one 1/30 s block.
struct SLoudnessSamplePeak
{
    double left = kNoValue;
    double right = kNoValue;
};

// The largest absolute sample value per channel, per 1/30 s block, with held and period maxima.
class CLoudnessSamplePeakAnalyser : public CLoudnessPeakAnalyserBase<double, SLoudnessSamplePeak>
{
public:
    CLoudnessSamplePeakAnalyser();

    // Starts over at the new rate.
    void setSampleRate (int rate);
    int getSampleRate() const noexcept { return sampleRate; }

    // Ring, block in progress and every maximum; running keeps its value.
    void reset() { resetPeaks(); }
    void startPeriod() { restartPeriod (true); }
    void stopPeriod() { restartPeriod (false); }

    // A chunk of the unweighted signal (2 rows).
    void push (const CArrayGeneric<double>& chunk) { splitter.push (chunk); }

private:
    int sampleRate = 0;
};

} // namespace zanalysis

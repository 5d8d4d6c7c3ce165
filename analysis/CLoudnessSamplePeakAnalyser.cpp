/*
 * Stores the rate, passes it to the base's splitter, then starts over.
 */
#include "analysis/CLoudnessSamplePeakAnalyser.h"

namespace zanalysis
{

CLoudnessSamplePeakAnalyser::CLoudnessSamplePeakAnalyser() = default;

void CLoudnessSamplePeakAnalyser::setSampleRate (int rate)
{
    sampleRate = rate;
    setSplitterRate (rate);
    reset();
}

} // namespace zanalysis

/*
 * Loudness blocks accumulate in a histogram while the gate is started. The gated mean is computed
 * on the first query after a change and then cached.
 */
#include "analysis/CIntegratedLoudnessGate.h"

namespace zanalysis
{

CIntegratedLoudnessGate::CIntegratedLoudnessGate() = default;

void CIntegratedLoudnessGate::addBlock (const SLoudnessBlock& window)
{
    if (! accumulating)
        return;
    histogram.addBlock (window);
    upToDate = false;
}

void CIntegratedLoudnessGate::update()
{
    // With no block above -70, the result stays the sentinel and invalid. Example: an absolute
    // mean of -20 gives a relative threshold of -30.
    const double absolutelyGated = histogram.getGatedLoudness (-70.0);
    valid = false;
    result = kNoValue;
    if (absolutelyGated != kNoValue)
    {
        // The histogram's lower edge (-80) covers every relative threshold, so the second pass
        // applies the relative gate alone.
        result = histogram.getGatedLoudness (absolutelyGated - 10.0);
        valid = true;
    }
}

double CIntegratedLoudnessGate::getLoudness()
{
    if (! upToDate)
    {
        update();
        upToDate = true;
    }
    return result;
}

bool CIntegratedLoudnessGate::isValid()
{
    // Refreshes the cache first, so valid matches the blocks added so far.
    getLoudness();
    return valid;
}

void CIntegratedLoudnessGate::reset()
{
    histogram.reset();
    result = kNoValue;
    valid = false;
    upToDate = false;
}

} // namespace zanalysis

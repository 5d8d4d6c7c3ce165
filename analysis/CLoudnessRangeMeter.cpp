/*
 * Feeds loudness windows into a histogram only while accumulating and works out the range lazily.
 * Each added window marks the cached result stale, and every getter recomputes it through update
 * at most once before any further window arrives.
 */
#include "analysis/CLoudnessRangeMeter.h"

namespace zanalysis
{

CLoudnessRangeMeter::CLoudnessRangeMeter() = default;

void CLoudnessRangeMeter::addBlock (const SLoudnessBlock& window)
{
    if (! accumulating)
        return;
    histogram.addBlock (window);
    // A new window makes any cached range stale.
    upToDate = false;
}

void CLoudnessRangeMeter::update()
{
    valid = false;
    // -70 is the absolute gate, and the relative gate comes 20 LU below the mean of the windows
    // that pass it.
    const double mean = histogram.getGatedLoudness (-70.0);
    if (mean != kNoValue)
    {
        range = histogram.getPercentileRange (mean - 20.0);
        // The comparison is done in float, so a spread too small for float precision counts as no
        // range, leaving the result invalid and zero.
        if ((float) range.high - (float) range.low > 0.0f)
        {
            valid = true;
            return;
        }
    }
    range = { 0.0, 0.0 };
}

void CLoudnessRangeMeter::ensureUpToDate()
{
    if (! upToDate)
    {
        update();
        upToDate = true;
    }
}

CLoudnessHistogram::Range CLoudnessRangeMeter::getRange()
{
    ensureUpToDate();
    return range;
}

double CLoudnessRangeMeter::getLoudnessRange()
{
    ensureUpToDate();
    return range.high - range.low;
}

bool CLoudnessRangeMeter::isValid()
{
    ensureUpToDate();
    return valid;
}

void CLoudnessRangeMeter::reset()
{
    histogram.reset();
    range = {};
    valid = false;
    upToDate = false;
}

} // namespace zanalysis

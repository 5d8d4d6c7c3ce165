/*
 * Turns each accepted loudness and peak pair into their difference (PSR) and feeds it to two
 * rings, a histogram and a history. The 33-value short ring gives the mean and the long ring the
 * range, both skipping zero entries from gaps or unfilled slots. Their valid flags mark a value
 * since the last gap, and only then do the getters rescan. A range window set elsewhere waits in
 * an atomic until the long ring's next use.
 */
#include "analysis/CDynamicsMeter.h"

#include "analysis/LevelMath.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

CDynamicsMeter::CDynamicsMeter()
{
    // The long ring starts at 300 values, 10 s at 30 per second; setRangeWindow can resize it to
    // anywhere from 1 to longRingStorage values.
    shortRing.setSize (1, 33);
    shortRing.fill (0.0f);
    longRing.setSize (1, 300);
    longRing.fill (0.0f);
}

void CDynamicsMeter::addMeasurement (double l, double p)
{
    // The negated tests also reject NaN; rejected values reach only the history, as no value.
    if (! (l > -70.0) || ! (l < p))
    {
        history.addValue (kNoValue);
        return;
    }

    // E.g. a peak of -1 dB over -9 LUFS gives 8.
    const double psr = p - l;
    writeRings ((float) psr);
    mean = { 0.0, true }; // recomputed when read
    range = { 0.0, 0.0, true };
    distribution.addValue (psr);
    history.addValue (psr);
}

void CDynamicsMeter::addGap (bool loud)
{
    // A zero ring entry marks the gap and never counts in the mean or the range.
    writeRings (0.0f);
    mean = {};
    range = {};
    history.addValue (loud ? 0.0 : kNoValue);
}

void CDynamicsMeter::writeRings (float value)
{
    applyPendingRangeWindow();
    // One counter indexes both rings, each modulo its own width, so after a resize it runs on
    // without restarting.
    shortRing[0][counter % shortRing.getNumColumns()] = value;
    longRing[0][counter % longRing.getNumColumns()] = value;
    ++counter;
}

SValueValid CDynamicsMeter::getMean()
{
    if (mean.valid)
    {
        float sum = 0.0f;
        int n = 0;
        const float* v = shortRing[0];
        // Only positive entries count: 8, 10 and a gap's 0 average to 9.
        for (int i = 0; i < shortRing.getNumColumns(); ++i)
            if (v[i] > 0.0f)
            {
                sum += v[i];
                ++n;
            }
        mean = n > 0 ? SValueValid { (double) (sum / (float) n), true } : SValueValid {};
    }
    return mean;
}

SValueRangeValid CDynamicsMeter::getRange()
{
    applyPendingRangeWindow();
    if (range.valid)
    {
        float smallest = 999999.0f, largest = -1e10f;
        bool any = false;
        const float* v = longRing[0];
        for (int i = 0; i < longRing.getNumColumns(); ++i)
        {
            largest = std::max (largest, v[i]);
            if (v[i] > 0.0f)
            {
                smallest = std::min (smallest, v[i]);
                any = true;
            }
        }
        range = any ? SValueRangeValid { roundToTenth (smallest).value, roundToTenth (largest).value, true }
                    : SValueRangeValid {};
    }
    return range;
}

SValueRangeValid CDynamicsMeter::getPercentiles()
{
    if (distribution.getTotal() > 10)
    {
        const double p10 = distribution.getPercentile (10.0);
        const double p90 = distribution.getPercentile (90.0);
        if (p10 > 0.0 && p90 > 0.0)
            return { p10, p90, true };
    }
    return {};
}

SValueValid CDynamicsMeter::getShareAtTarget()
{
    if (distribution.getTotal() == 0)
        return {};
    return { 100.0 * distribution.getShareAtOrAbove (target.load()), true };
}

void CDynamicsMeter::getDistribution (CArrayGeneric<double>& out, int points, SValueMinMax r)
{
    distribution.getSmoothedCurve (out, points, r, 1.5);
}

bool CDynamicsMeter::setRangeWindow (double seconds)
{
    // Computed in double: a huge or NaN length must not overflow the int conversion.
    const double n = std::floor ((int) inputRate * seconds);
    if (! (n >= 1.0 && n <= (double) longRingStorage))
        return false;
    pendingRangeWindow.store ((int) n);
    return true;
}

void CDynamicsMeter::applyPendingRangeWindow()
{
    // A width is taken once; resizing zeroes the ring and leaves the range invalid until the next
    // measurement.
    const int n = pendingRangeWindow.exchange (0);
    if (n < 1)
        return;

    longRing.setSize (1, n);
    longRing.fill (0.0f);
    range = {};
}

void CDynamicsMeter::reset()
{
    applyPendingRangeWindow();
    history.clear();
    distribution.reset();
    mean = {};
    range = {};
    counter = 0;
    shortRing.fill (0.0f);
    longRing.fill (0.0f);
}

} // namespace zanalysis

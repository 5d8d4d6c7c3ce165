/*
 * Chooses a value-axis range for a graph from recent {minimum, maximum} history and glides the
 * shown range towards it. computeRange gathers the lower values of entries above a threshold into
 * a shared work buffer, takes a percentile of them as the lower edge and the overall maximum as
 * the upper edge, then rounds both to the quantum within floor, topLimit and the span limits.
 * smooth advances the elapsed clock that computeRange checks against interval, and eases
 * displayLow/displayHigh towards the target. setRange and smooth's reset jump the display straight
 * to a range.
 */
#include "analysis/graphs/CAutoRanger.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

CAutoRanger::CAutoRanger()
{
    workBuffer.reserve (2048);
}

int CAutoRanger::collect (const CArrayGeneric<SValueMinMax>& history, double threshold, double& maxAll)
{
    // Only row 0 is read; an array with no rows counts as zero columns, so nothing is collected
    // and maxAll stays unchanged.
    const int n = history.getNumRows() > 0 ? history.getNumColumns() : 0;
    if ((int) workBuffer.size() < n)
        workBuffer.resize ((size_t) n);

    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto& entry = history[0][i];
        // An entry counts when either its minimum or its maximum lies above threshold, but the
        // value kept is always its minimum.
        if (threshold < entry.minimum || threshold < entry.maximum)
            workBuffer[(size_t) count++] = entry.minimum;
        // maxAll is raised by every entry, including those that fell below threshold.
        maxAll = std::max (maxAll, entry.maximum);
    }
    return count;
}

double CAutoRanger::percentileOfCollected (int count)
{
    // Only the one order statistic is needed, not the whole sort.
    const int index = std::min (count - 1, (int) (count * percentile + 0.5));
    const auto begin = workBuffer.begin();
    // nth_element only reorders the first count slots. With count 10 and percentile 0.1, index is
    // (int) 1.5 = 1, the second smallest; percentile 1.0 gives 10, which is clamped to 9.
    std::nth_element (begin, begin + index, begin + count);
    return workBuffer[(size_t) index];
}

void CAutoRanger::computeRange (const CArrayGeneric<SValueMinMax>& history, double threshold,
                                const CArrayGeneric<SValueMinMax>* second)
{
    // The target moves at most once per interval, because every change sets elapsed back to 0 and
    // only smooth advances it.
    if (! (elapsed > interval))
        return;

    double maxAll = -1e13;
    const int j = collect (history, threshold, maxAll);
    bool haveLow = j > 0;
    double low = haveLow ? percentileOfCollected (j) : 0.0;
    int n = j;

    if (second != nullptr)
    {
        const int l = collect (*second, threshold, maxAll);
        if (l > 0)
        {
            // The second collect overwrote the buffer from slot 0, which is why the first
            // percentile is taken before it.
            const double lowSecond = percentileOfCollected (l);
            low = haveLow ? std::min (low, lowSecond) : lowSecond;
            haveLow = true;
        }
        n = std::max (j, l);
    }

    const int columns = history.getNumRows() > 0 ? history.getNumColumns() : 0;
    // With 100 columns, more than 10 entries of one series must pass the threshold; n is the
    // larger count of the two series.
    if (! haveLow || ! (n > 0.1 * columns))
        return;

    // + 0.0 turns a rounded -0 into 0, so no axis label reads "-0".
    const double top = std::ceil (std::min (std::max (maxAll, floor) + 0.5, topLimit) / quantum) * quantum + 0.0;
    // With floor -60, topLimit 0, quantum 6, maxAll -12.3, low -40.2, minSpan 12 and maxSpan 60:
    // top = ceil(-11.8 / 6) * 6 = -6, span = ceil(34.7 / 6) * 6 = 36, and newLow = max(-60, -42) =
    // -42.
    const double span = std::ceil (std::min (std::max (top - std::max (low, floor) + 0.5, minSpan), maxSpan) / quantum) * quantum;
    const double newLow = std::max (floor, top - span) + 0.0;

    // The old target is kept when it contains the new one and is at most one quantum wider. For
    // example, a target of [-48, -6] against a new [-42, -6] gives 42 <= 36 + 6, so it stays.
    if (top <= targetHigh && newLow >= targetLow && (targetHigh - targetLow) <= (top - newLow + quantum))
        return;

    targetLow = newLow;
    targetHigh = top;
    elapsed = 0.0;
}

SValueRange CAutoRanger::smooth (double dt, bool reset)
{
    if (reset)
    {
        displayLow = targetLow;
        displayHigh = targetHigh;
        elapsed = 0.0;
        return { displayLow, displayHigh };
    }

    elapsed += dt;
    // This is a first-order low-pass. With dt 0.02 and timeConstant 0.5, k = exp(-0.251), about
    // 0.78, so each step covers about 22% of the remaining gap.
    const double k = std::exp (-2.0 * juce::MathConstants<double>::pi * dt / timeConstant);
    // Once the gap is within 0.01 the value snaps to the target, which stops the endless approach.
    const auto glide = [k] (double& shown, double target) {
        shown = k * shown + (1.0 - k) * target;
        if (std::abs (shown - target) < 0.01)
            shown = target;
    };
    glide (displayLow, targetLow);
    glide (displayHigh, targetHigh);
    return { displayLow, displayHigh };
}

void CAutoRanger::setRange (SValueRange range)
{
    targetLow = displayLow = range.low;
    targetHigh = displayHigh = range.high;
    elapsed = 0.0;
}

SValueRange CAutoRanger::defaultRange() const
{
    // With floor -60, maxSpan 60, topLimit 0 and quantum 6: top = min(0.5, 0) rounded up = 0, span
    // = min(60.5, 60) = 60, and low = -60.
    const double top = std::ceil (std::min (std::max (floor + maxSpan, floor) + 0.5, topLimit) / quantum) * quantum + 0.0;
    const double span = std::ceil (std::min (std::max (top - floor + 0.5, minSpan), maxSpan) / quantum) * quantum;
    return { std::max (floor, top - span) + 0.0, top };
}

} // namespace zanalysis

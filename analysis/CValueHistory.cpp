/*
 * Stores every appended value in one list. On each 4th, 16th and 64th value it also appends a
 * {minimum, maximum} summary of the newest group to level1, level2 and level3. getMinMax walks an
 * index range, taking the largest aligned summary that fits, so a view column costs a handful of
 * folds. buildView calls it once per column over the interval given to setView. The lock guards
 * adding, counting and clearing the values.
 */
#include "analysis/CValueHistory.h"

#include <algorithm>

namespace zanalysis
{

namespace
{
constexpr double twoHours = 7200.0;
}

// Two hours are reserved up front: e.g. inputRate 10 and subSteps 4 give 40 values per second,
// 288000 values, and 72000, 18000 and 4500 summaries.
CValueHistory::CValueHistory (double inputRate, int subStepsToUse, SValueMinMax defaultPairToUse)
    : defaultPair (defaultPairToUse),
      subSteps (std::max (1, subStepsToUse)),
      valuesPerSecond (inputRate * subSteps),
      values ((int) (valuesPerSecond * twoHours)),
      level1 ((int) (valuesPerSecond * twoHours) / 4),
      level2 ((int) (valuesPerSecond * twoHours) / 16),
      level3 ((int) (valuesPerSecond * twoHours) / 64)
{
}

void CValueHistory::addValue (double x)
{
    // The first value has no predecessor, so it is repeated subSteps times. Otherwise, e.g. last
    // 1, x 3 and subSteps 4 append 1.5, 2, 2.5 and 3.
    const int n = getValueCount();
    const double last = n > 0 ? values[n - 1] : x;
    const double step = (x - last) / subSteps;
    double v = last;
    for (int s = 1; s <= subSteps; ++s)
    {
        v += step;
        append (v);
    }
}

void CValueHistory::append (double v)
{
    int n;
    {
        const juce::ScopedLock sl (lock);
        values.add (v);
        n = values.size();
    }

    // Level entries are written and read only by the owner's thread.
    if (n % 4 == 0)
    {
        SValueMinMax e;
        for (int i = n - 4; i < n; ++i)
            fold (e, { values[i], values[i] });
        level1.add (e);
    }
    // At the 16th value level1 holds n/4 entries, so its last four cover exactly the last 16
    // values; level3 works the same way from level2.
    if (n % 16 == 0 && level1.size() > 0)
        level2.add (summarise (level1));
    if (n % 64 == 0 && level2.size() > 0)
        level3.add (summarise (level2));
}

SValueMinMax CValueHistory::summarise (const ReservedList<SValueMinMax>& level)
{
    SValueMinMax e;
    for (int i = std::max (0, level.size() - groupSize); i < level.size(); ++i)
        fold (e, level[i]);
    return e;
}

void CValueHistory::fold (SValueMinMax& into, const SValueMinMax& x) noexcept
{
    into.minimum = std::min (into.minimum, x.minimum);
    into.maximum = std::max (into.maximum, x.maximum);
}

void CValueHistory::clear()
{
    const juce::ScopedLock sl (lock);
    values.clear();
    level1.clear();
    level2.clear();
    level3.clear();
}

int CValueHistory::getValueCount() const
{
    const juce::ScopedLock sl (lock);
    return values.size();
}

double CValueHistory::getDuration() const
{
    return (getValueCount() - 1) / valuesPerSecond;
}

STimeInterval CValueHistory::viewInterval (const SHistoryViewSettings& view, double now, STimeInterval previous) noexcept
{
    switch (view.mode)
    {
        case 0: return { std::min (0.0, now - view.fitLength), now };
        case 1: return { now - view.scrollLength, now };
        case 2: return { view.fixedStart, view.fixedEnd };
        default: return previous;
    }
}

void CValueHistory::setView (int points, double start, double end)
{
    viewPoints = std::max (0, points);
    viewStart = start;
    viewEnd = end;
}

void CValueHistory::buildView (CArrayGeneric<SValueMinMax>& out) const
{
    out.setSize (1, viewPoints);
    const double step = viewPoints > 0 ? (viewEnd - viewStart) / viewPoints : 0.0;
    const int count = getValueCount();
    const double newest = (count - 1) / valuesPerSecond;

    SValueMinMax* column = out[0];
    for (int c = 0; c < viewPoints; ++c)
    {
        const double t = viewStart + c * step;
        // Columns at or after the newest value, and every column of an empty history, take the
        // default pair.
        column[c] = (count == 0 || newest <= t) ? defaultPair : getMinMax (t, t + step);
    }
}

SValueMinMax CValueHistory::getMinMax (double from, double to) const
{
    if (to < 0.0 || from >= to)
        return defaultPair;

    // Clamped in double first: a far-off interval must not overflow the index.
    const int count = getValueCount();
    // E.g. at 40 values/s, 1 s to 3 s covers indices 40 to 120, folded as level1[10], level1[11],
    // level2[3..6], level1[28], level1[29] and values[120]: nine folds instead of 81.
    int i = (int) std::clamp (valuesPerSecond * from, 0.0, (double) count);
    const int end = (int) std::min ((double) count, std::floor (valuesPerSecond * to) + 1.0);

    SValueMinMax r;
    while (i < end)
    {
        if (i % 64 == 0 && i + 64 <= end)
        {
            fold (r, level3[i / 64]);
            i += 64;
        }
        else if (i % 16 == 0 && i + 16 <= end)
        {
            fold (r, level2[i / 16]);
            i += 16;
        }
        else if (i % 4 == 0 && i + 4 <= end)
        {
            fold (r, level1[i / 4]);
            i += 4;
        }
        else
        {
            fold (r, { values[i], values[i] });
            ++i;
        }
    }
    return r;
}

} // namespace zanalysis

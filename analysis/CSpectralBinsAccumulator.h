#pragma once

#include "analysis/CSpectralBinsDouble.h"

namespace zanalysis
{

// Bins that accumulate another set over time (hold, average): a time stamp per bin, the elapsed
// times of the hold and of the infinite average, and a restart flag.
class CSpectralBinsAccumulator : public CSpectralBinsDouble
{
public:
    CSpectralBinsAccumulator (double fillValue, int curveKind);

    // The fill value everywhere; the next update starts from a copy of its source.
    void resetToDefault() override;

    // Takes the source's size, rate, factor and values when they differ in size or rate, or
    // when a restart is pending.
    void syncTo (const CSpectralBinsDouble& source);

    bool isRestartPending() const noexcept { return restart; }
    double getInfiniteElapsed() const noexcept { return infiniteElapsed; }

protected:
    // f (value, source value, time stamp) for every bin; the set must have been synced.
    template <typename Fn>
    void updateEach (const CSpectralBinsDouble& source, Fn&& f)
    {
        for (int r = 0; r < getNumRows(); ++r)
        {
            double* v = getRow (r);
            const double* s = source.getRow (r);
            double* st = stamps[r];
            for (int k = 0; k < getNumColumns(); ++k)
                f (v[k], s[k], st[k]);
        }
    }

    double holdElapsed = 0.0;
    double infiniteElapsed = 0.0;

private:
    void clearStamps();

    CArrayGeneric<double> stamps { 0.0, 2, 16385 };
    bool restart = true;
};

} // namespace zanalysis

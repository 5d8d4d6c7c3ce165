#pragma once

#include "analysis/CArrayGeneric.h"

#include <cmath>

namespace zanalysis
{

struct SHistogramBar
{
    double value = 0.0;
    double lowerEdge = 0.0; // Hz
    double upperEdge = 0.0; // Hz
    double centre = 0.0;    // Hz
};

// Band bars, rows = channels, columns = bands, with what the hold and average rules need per
// bar. The two kinds (levels in dB, bipolar values) share everything but their update rules.
class CHistogramBars : public CArrayGeneric<SHistogramBar>
{
public:
    explicit CHistogramBars (double fillValue) : CArrayGeneric<SHistogramBar> ({ fillValue, 0.0, 0.0, 0.0 }, 2, 50) {}

    // Every value becomes the no-value sentinel, the time stamps are cleared and the next update
    // starts from a copy of its source.
    void resetToDefault() override
    {
        for (int r = 0; r < getNumRows(); ++r)
            for (int k = 0; k < getNumColumns(); ++k)
                getRow (r)[k].value = kNoValue;
        clearStamps();
        infiniteElapsed = 0.0;
        restart = true;
    }

    // Takes the source's size and bars when they differ in size or a restart is pending.
    void syncTo (const CArrayGeneric<SHistogramBar>& source)
    {
        if (! restart && source.getNumRows() == getNumRows() && source.getNumColumns() == getNumColumns())
            return;

        copyFrom (source);
        clearStamps();
        restart = false;
    }

    // The bars as the graphs take them, with their edges' positions on a logarithmic axis from the
    // first bar's lower edge (0) to the last bar's upper edge (1).
    template <typename GraphBar>
    void fillGraphBars (CArrayGeneric<GraphBar>& out) const
    {
        out.setSize (getNumRows(), getNumColumns());
        if (getNumRows() == 0 || getNumColumns() == 0)
            return;

        const double lo = getRow (0)[0].lowerEdge, hi = getRow (0)[getNumColumns() - 1].upperEdge;
        const double span = (lo > 0.0 && hi > lo) ? std::log2 (hi / lo) : 0.0;
        const auto position = [&] (double f) { return span > 0.0 && f > 0.0 ? std::log2 (f / lo) / span : 0.0; };

        for (int r = 0; r < getNumRows(); ++r)
            for (int k = 0; k < getNumColumns(); ++k)
            {
                const auto& b = getRow (r)[k];
                auto& g = out[r][k];
                g.value = b.value;
                g.lowerEdge = b.lowerEdge;
                g.upperEdge = b.upperEdge;
                g.lowerPosition = position (b.lowerEdge);
                g.upperPosition = position (b.upperEdge);
                g.centre = b.centre;
            }
    }

    bool isRestartPending() const noexcept { return restart; }

protected:
    // Per update: the edges follow the source's bars.
    static void takeEdges (SHistogramBar& bar, const SHistogramBar& source) noexcept
    {
        bar.lowerEdge = source.lowerEdge;
        bar.upperEdge = source.upperEdge;
        bar.centre = source.centre;
    }

    // f (bar, source bar, time stamp) for every bar; the bars must have been synced to the source.
    template <typename Fn>
    void updateEach (const CHistogramBars& source, Fn&& f)
    {
        for (int r = 0; r < getNumRows(); ++r)
        {
            SHistogramBar* bars = getRow (r);
            const SHistogramBar* src = source.getRow (r);
            double* st = stamps[r];
            for (int k = 0; k < getNumColumns(); ++k)
            {
                takeEdges (bars[k], src[k]);
                f (bars[k], src[k], st[k]);
            }
        }
    }

    double holdElapsed = 0.0;
    double infiniteElapsed = 0.0;

private:
    void clearStamps()
    {
        stamps.setSize (getNumRows(), getNumColumns());
        stamps.fill (0.0);
    }

    CArrayGeneric<double> stamps { 0.0, 2, 50 };
    bool restart = true;
};

} // namespace zanalysis

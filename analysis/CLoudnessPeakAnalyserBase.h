#pragma once

#include "analysis/CBlockSplitter.h"
#include "analysis/LevelMath.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

// What the sample-peak and true-peak analysers share: the input cut into 1/30 s blocks, each
// block's channel peaks in dB kept in a 5 s ring for windowed maxima, and two running maxima per
// channel: held (since the last clear, for the meter) and period (since integration started, for
// the peak-to-loudness ratio). Record is a {left, right} pair of dB values.
template <typename Sample, typename Record>
class CLoudnessPeakAnalyserBase : public IBlockProcessorGeneric<Sample>
{
public:
    static constexpr double blockDuration = 1.0 / 30.0;

    CLoudnessPeakAnalyserBase()
    {
        splitter.addClient (this);
        restartRing();
    }

    void clearHeldMax() noexcept { heldMax = { kNoValue, kNoValue }; }
    void clearPeriodMax() noexcept { periodMax = { kNoValue, kNoValue }; }
    Record getHeldMax() const noexcept { return heldMax; }
    Record getPeriodMax() const noexcept { return periodMax; }
    bool isRunning() const noexcept { return running; }

    // The largest peaks over the newest blocks covering `seconds` (at most the ring's 5 s).
    Record getMaxOver (double seconds) const
    {
        const int size = ring.getNumColumns();
        const int n = std::min (size, (int) (seconds / blockDuration + 0.5));
        Record r { kNoValue, kNoValue };
        const Record* entries = ring[0];
        for (int k = 1; k <= n; ++k)
        {
            const Record& e = entries[(writeIndex - k + size) % size];
            r.left = std::max (r.left, e.left);
            r.right = std::max (r.right, e.right);
        }
        return r;
    }

    // One 1/30 s block, from the splitter.
    void processBlock (const CArrayGeneric<Sample>& block) override
    {
        const Record d { blockPeak (block, 0), blockPeak (block, std::min (1, block.getNumRows() - 1)) };
        heldMax = { std::max (heldMax.left, d.left), std::max (heldMax.right, d.right) };
        if (running)
            periodMax = { std::max (periodMax.left, d.left), std::max (periodMax.right, d.right) };

        ring[0][writeIndex] = d;
        writeIndex = (writeIndex + 1) % ring.getNumColumns();
    }

protected:
    // The splitter's rate is the rate of the signal it receives (oversampled for the true peak).
    void setSplitterRate (int rate) { splitter.setSampleRate (rate); }

    // Ring, block in progress and all four maxima; running keeps its value.
    void resetPeaks()
    {
        restartRing();
        splitter.resetPosition();
        clearHeldMax();
        clearPeriodMax();
    }

    void restartPeriod (bool run)
    {
        restartRing();
        clearPeriodMax();
        running = run;
    }

    CBlockSplitter<Sample> splitter { blockDuration };

private:
    void restartRing()
    {
        ring.setSize (1, (int) std::lround (5.0 / blockDuration));
        ring.resetToDefault();
        writeIndex = 0;
    }

    static double blockPeak (const CArrayGeneric<Sample>& block, int row)
    {
        if (row < 0)
            return kNoValue;
        // Eight running maxima, so that the scan vectorises; NaN samples never win a comparison.
        constexpr int lanes = 8;
        Sample lane[lanes] = {};
        const Sample* x = block[row];
        const int n = block.getNumColumns();
        int i = 0;
        for (; i + lanes <= n; i += lanes)
            for (int k = 0; k < lanes; ++k)
            {
                const Sample a = std::abs (x[i + k]);
                lane[k] = lane[k] < a ? a : lane[k];
            }
        Sample p = 0;
        for (; i < n; ++i)
            p = std::max (p, std::abs (x[i]));
        for (const Sample l : lane)
            p = std::max (p, l);
        return gainToDecibels ((double) p);
    }

    Record periodMax { kNoValue, kNoValue };
    Record heldMax { kNoValue, kNoValue };
    // Storage for 15.6 s; the ring in use covers 5 s.
    CArrayGeneric<Record> ring { Record { kNoValue, kNoValue }, 1, 468 };
    int writeIndex = 0;
    bool running = false;
};

} // namespace zanalysis

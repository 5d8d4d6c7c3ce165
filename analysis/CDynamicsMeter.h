#pragma once

#include "analysis/CStatisticalHistogram.h"
#include "analysis/CValueHistory.h"
#include "analysis/SLoudnessAnalyserResults.h"

#include <atomic>

namespace zanalysis
{

// Peak to short-term loudness ratio (PSR): one value per 1/30 s block, with its short mean, its
// range over a window of up to 15 s, its distribution (percentiles, share at a target, smoothed
// curve) and its history. Lives on the loudness analyser's worker; only the target and the range
// window are set from another thread.
class CDynamicsMeter
{
public:
    static constexpr double inputRate = 30.0;

    CDynamicsMeter();
    virtual ~CDynamicsMeter() = default;

    // Short-term loudness (LUFS) of a 3 s window and the sample peak (dB) over the same 3 s.
    void addMeasurement (double shortTermLoudness, double peak);
    // A block whose 3 s window holds a gap; loud: the momentary loudness is still above -70.
    void addGap (bool loud);

    SValueValid getMean();
    SValueRangeValid getRange();       // {minimum, maximum}, rounded to 0.1 dB
    SValueRangeValid getPercentiles(); // {10th, 90th}
    SValueValid getShareAtTarget();    // percent of the values at or above the target
    void getDistribution (CArrayGeneric<double>& out, int points, SValueMinMax range);

    // Any thread.
    void setTarget (double decibels) { target.store (decibels); }
    double getTarget() const noexcept { return target.load(); }
    // Any thread. Takes effect on the worker at its next use of the range ring; a window of
    // less than one value or longer than the ring's storage (15 s) changes nothing (false).
    bool setRangeWindow (double seconds);

    void setHistoryView (int points, STimeInterval interval) { history.setView (points, interval.start, interval.end); }
    void buildHistoryView (CArrayGeneric<SValueMinMax>& out) const { history.buildView (out); }
    double getHistoryDuration() const { return history.getDuration(); }

    // Forgets every value; the target stays.
    void reset();

    int getRangeWindowLength() const noexcept { return longRing.getNumColumns(); }

private:
    void applyPendingRangeWindow();
    void writeRings (float value);

    CValueHistory history { inputRate, 3, { kNoValue, kNoValue } };
    CStatisticalHistogram distribution { { 0.0, 65.0 }, 0.1 };
    std::atomic<double> target { 10.0 };
    SValueValid mean;
    SValueRangeValid range;
    CArrayGeneric<float> shortRing { 0.0f, 1, 33 };
    static constexpr int longRingStorage = 450; // 15 s
    CArrayGeneric<float> longRing { 0.0f, 1, longRingStorage };
    int counter = 0;
    std::atomic<int> pendingRangeWindow { 0 }; // values; 0: no change pending
};

} // namespace zanalysis

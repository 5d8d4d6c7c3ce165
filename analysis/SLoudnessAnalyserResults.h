#pragma once

#include "analysis/CArrayGeneric.h"
#include "analysis/GraphRecords.h"

namespace zanalysis
{

// {low, high} with one validity flag for both.
struct SValueRangeValid
{
    double low = kNoValue;
    double high = kNoValue;
    bool valid = false;
};

// The loudness meter's values. Loudness in LUFS, range in LU, peaks in dBTP, PLR in LU.
struct SLoudnessMeterValues
{
    SValueValid integrated;       // 0
    SValueValid shortTerm;        // 1
    SValueValid maxShortTerm;     // 2
    SValueValid momentary;        // 3
    SValueValid maxMomentary;     // 4
    SValueValid momentaryLeft;    // 5
    SValueValid momentaryRight;   // 6
    SValueValid loudnessRange;    // 7
    SValueRangeValid rangeBounds; // 8
    SValueValid truePeakLeft;     // 9: the last 0.4 s
    SValueValid truePeakRight;    // 10
    SValueValid truePeakMaxLeft;  // 11: held maximum
    SValueValid truePeakMaxRight; // 12
    SValueValid plr;              // 13
};

// Everything the loudness analyser publishes per results request: the history views, the
// distributions, the dynamics statistics and the meter values.
struct SLoudnessAnalyserResults
{
    SLoudnessAnalyserResults();
    virtual ~SLoudnessAnalyserResults() = default;

    SLoudnessAnalyserResults (const SLoudnessAnalyserResults&) = default;
    SLoudnessAnalyserResults& operator= (const SLoudnessAnalyserResults&) = default;

    // Every array emptied (storage kept), every value kNoValue and invalid, valid false.
    void clear();
    // An invalid source clears this record.
    void copyFrom (const SLoudnessAnalyserResults& other);

    CArrayGeneric<SValueMinMax> momentaryHistory;
    CArrayGeneric<SValueMinMax> shortTermHistory;
    CArrayGeneric<SValueMinMax> integratedHistory;
    STimeInterval viewInterval;
    CArrayGeneric<SValueMinMax> dynamicsHistory;
    SValueMinMax dynamicsDistributionRange;
    CArrayGeneric<double> loudnessDistribution;
    SValueMinMax loudnessDistributionRange;
    CArrayGeneric<double> dynamicsDistribution;
    double dynamicsTarget = 0.0;  // dB
    SValueValid psrShareAtTarget; // percent of PSR values at or above the target
    SValueValid psrMean;
    SValueRangeValid psrRange;       // {minimum, maximum}
    SValueRangeValid psrPercentiles; // {10th, 90th}
    SLoudnessMeterValues values;
    bool valid = false;
};

} // namespace zanalysis

#pragma once

#include "analysis/AnalysisTypes.h"

namespace zanalysis
{

// The broadband pan and correlation meter's values, copied as one block. Lows and highs are the
// 12th and 88th percentiles over the long window. A value without data holds kNoValue and its
// flag is false (the record's default, its empty form).
struct SPanCorrelationMeterValues
{
    double pan = kNoValue; // -1 left .. +1 right
    bool panValid = false;
    double panLow = kNoValue;
    double panHigh = kNoValue;
    bool panRangeValid = false;
    double correlation = kNoValue; // -1..+1
    bool correlationValid = false;
    double correlationLow = kNoValue;
    double correlationHigh = kNoValue;
    bool correlationRangeValid = false;
};

} // namespace zanalysis

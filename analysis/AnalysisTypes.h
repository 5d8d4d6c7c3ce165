#pragma once

// Plain records and sentinels shared by every analyser, the graph snapshot and the graphs.

namespace zanalysis
{

// Digital silence, no measurement yet, or an invalid result.
constexpr double kNoValue = -9999999999.0;

// What the decibel conversions give for a negative or NaN input.
constexpr double kDecibelFloor = -1000000.0;

// Start value of every minimum/maximum search: the first value replaces both bounds.
constexpr double kEmptyRangeMinimum = 9999999999999.0;
constexpr double kEmptyRangeMaximum = -9999999999999.0;

struct SComplex
{
    double re = 0.0;
    double im = 0.0;
};

struct SValueMinMax
{
    double minimum = kEmptyRangeMinimum;
    double maximum = kEmptyRangeMaximum;
};

// A result that may be missing; an invalid one carries kNoValue.
struct SValueValid
{
    double value = kNoValue;
    bool valid = false;
};

} // namespace zanalysis

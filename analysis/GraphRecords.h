#pragma once

#include "analysis/AnalysisTypes.h"

// Element records of the curves, bars and grid lines that the analysers publish for the graphs.

namespace zanalysis
{

// A curve point that no section has filled.
constexpr double kUnfilledCurvePoint = -999999999.0;

// Start values of a band's minimum and maximum before any bin has been folded in.
constexpr double kEmptyBandMinimum = 999999999.0;
constexpr double kEmptyBandMaximum = -99999999.0;

struct SValueWithFreq
{
    double value = 0.0;
    double frequency = 0.0; // Hz
};

struct SValueRangeWithFreq
{
    double minimum = 0.0;
    double maximum = 0.0;
    double frequency = 0.0; // Hz
};

// One band bar. Positions run from 0 at the first bar's lower edge to 1 at the last bar's upper
// edge on a logarithmic axis.
struct SGraphHistogramBar
{
    double value = 0.0;
    double lowerEdge = 0.0; // Hz
    double upperEdge = 0.0; // Hz
    double lowerPosition = 0.0;
    double upperPosition = 0.0;
    double centre = 0.0; // Hz
};

struct SGraphHistogramBarDB : SGraphHistogramBar
{}; // value in dB
struct SGraphHistogramBarBipolar : SGraphHistogramBar
{}; // value in -1..+1

struct SGraphGridLine
{
    int kind = 0;           // 1 from the first grid-frequency list, 2 from the second
    double frequency = 0.0; // Hz
    double position = 0.0;  // 0 at the lowest, 1 at the highest display frequency (logarithmic)
};

// {lowest, highest} frequency in Hz that a spectral result covers.
struct SFrequencySpan
{
    double lowest = 0.0;
    double highest = 0.0;
};

// A time interval in seconds on a history's axis.
struct STimeInterval
{
    double start = 0.0;
    double end = 0.0;
};

// Which interval a history view shows: mode 0 fit, 1 scroll, 2 fixed.
struct SHistoryViewSettings
{
    int points = 200;
    int mode = 0;
    double scrollLength = 10.0; // s
    double fitLength = 10.0;    // s
    double fixedStart = 0.0;    // s
    double fixedEnd = 0.0;      // s
};

// A distribution curve's view: on, number of points and the value range {from, to}.
struct SDistributionViewSettings
{
    bool on = false;
    int points = 100;
    double from = -60.0;
    double to = 0.0;
};

} // namespace zanalysis

#pragma once

#include "analysis/AnalysisTypes.h"

namespace zanalysis
{

// Loudness of a power (mean square of the K-weighted signal), and of two channel powers summed.
double lufsFromPower (double power);
double lufsFromPower (double powerLeft, double powerRight);
double powerFromLufs (double lufs);

// 0 gives kNoValue; a negative or NaN input gives kDecibelFloor.
double gainToDecibels (double gain);
double decibelsToGain (double decibels);

// Single-precision approximation of log2 (x > 0): exact at powers of two, off by less than 0.01.
float fastLog2 (double x);
double fastLog10 (double x);
double fastGainToDecibels (double gain);

// The logarithmic centre of two frequencies.
double logMidFrequency (double a, double b);

// Displayed loudness values: halves round up, and magnitudes below 0.01 become 0.
SValueValid roundToTenth (double x);

} // namespace zanalysis

/*
 * Level conversions between power, gain, decibels and LUFS, with a float bit-trick logarithm for
 * speed and helpers for log-scale midpoints and rounding.
 */
#include "analysis/LevelMath.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace zanalysis
{

// A power of 1 gives -0.691 LUFS; the stereo form adds the channel powers before converting.
double lufsFromPower (double power) { return 10.0 * std::log10 (power) - 0.691; }
double lufsFromPower (double powerLeft, double powerRight) { return lufsFromPower (powerLeft + powerRight); }
double powerFromLufs (double lufs) { return std::pow (10.0, (lufs + 0.691) / 10.0); }

static double floorDecibels (double d)
{
    return d >= kDecibelFloor ? d : kDecibelFloor; // NaN fails the comparison and is floored too
}

double gainToDecibels (double gain)
{
    if (gain == 0.0)
        return kNoValue;
    return floorDecibels (20.0 * std::log10 (gain));
}

double decibelsToGain (double decibels) { return std::pow (10.0, decibels / 20.0); }

float fastLog2 (double x)
{
    const auto v = std::bit_cast<std::uint32_t> ((float) x);
    const float m = std::bit_cast<float> ((v & 0x807fffffu) | (127u << 23)); // mantissa in [1, 2)
    const int e = (int) ((v >> 23) & 0xffu) - 128;
    // The exponent field less 128, plus a polynomial that is 1 at mantissa 1 and 2 at mantissa 2:
    // x = 8 gives 2 + 1 = 3 exactly.
    return (2.0f - m * 0.33333334f) * m - 0.6666667f + (float) e;
}

double fastLog10 (double x) { return (double) fastLog2 (x) / 3.321928094887362; }

double fastGainToDecibels (double gain)
{
    if (gain == 0.0)
        return kNoValue;
    if (! (gain > 0.0))
        return kDecibelFloor; // the bit trick has no meaning for negative or NaN input
    return floorDecibels (20.0 * fastLog10 (gain));
}

double logMidFrequency (double a, double b)
{
    static const double ln2 = std::log (2.0);
    // Geometric mean: 100 and 1000 give about 316.2.
    return std::pow (2.0, (std::log (a) / ln2 + std::log (b) / ln2) / 2.0);
}

SValueValid roundToTenth (double x)
{
    double r = std::floor (10.0 * x + 0.5) / 10.0;
    // Results that round to zero are written as plain 0.0.
    if (std::abs (r) < 0.01)
        r = 0.0;
    return { r, true };
}

} // namespace zanalysis

/*
 * ParameterSpec converts between plain values and the 0..1 normalised range the host uses. It
 * picks a straight line or an exponential curve by type, with the curve's skew set from the type.
 * It also turns values into text according to the display kind, and keeps a clamped default
 * alongside the factory default. The free functions cover decibels, clamping, the exponential
 * curve, beat timing and time-window text.
 */
#include "core/ParameterDefinition.h"

#include <cmath>
#include <limits>

namespace korvix
{

ParameterSpec::ParameterSpec (double min_, double max_, double default_, int type_, int display_,
                              const juce::String& name_, int flags_, std::vector<std::string> choices_)
    : min (min_),
      max (max_),
      range (max_ - min_),
      defaultValue (default_),
      factoryDefault (default_),
      type (type_),
      display (display_),
      name (name_),
      flags (flags_),
      choices (std::move (choices_))
{
    // Types outside the listed cases keep the skew the member already had.
    updateSkew();
}

void ParameterSpec::updateSkew() noexcept
{
    switch (type)
    {
        case 4:
        case 5:
        case 9: skew = 4.0; break;
        case 6: skew = 1.0; break;
        case 7: skew = 2.0; break;
        case 8: skew = 3.0; break;
        default: break;
    }
}

double ParameterSpec::toNormalised (double plain) const noexcept
{
    // A value read from a document may be anything; the host must never be sent NaN.
    if (std::isnan (plain))
        return std::isnan (defaultValue) ? 0.0 : toNormalised (defaultValue);

    double n = plain;

    // For example, min -24, max 0 and plain -14 give (-14 + 24) / 24 ≈ 0.417. Types in neither
    // branch pass plain through unchanged, and it is then clamped below.
    if (type >= linear && type <= samplePosition)
        n = (plain - min) / range;
    else if (isExponential())
        n = exponentialToNormalised ((float) plain, (float) min, (float) max, (float) skew);

    if (std::isnan (n)) // an infinite plain value on an exponential curve
        return plain > min ? 1.0 : 0.0;
    if (n < 0.0)
        return 0.0;
    if (n > 1.0)
        return 1.0;
    return n;
}

double ParameterSpec::fromNormalised (double normalised) const noexcept
{
    // The input is clamped in single precision before any mapping.
    float x = (float) normalised;
    x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);

    if (type == linear)
        return (double) x * range + min;

    // The result is truncated toward zero. With min 0 and range 3, a normalised 0.5 gives 1.5,
    // which becomes 1.
    if (type >= stepped && type <= samplePosition)
        return (double) std::trunc ((float) ((double) x * range + min));

    if (isExponential())
        return exponentialFromNormalised (x, (float) min, (float) max, (float) skew);

    // Any other type returns the clamped normalised value itself.
    return x;
}

juce::String ParameterSpec::valueToText (float x) const
{
    if ((type == stepped || type == toggle) && display == choice && ! choices.empty())
    {
        const int last = (int) choices.size() - 1;
        // An out-of-range x takes the nearest choice, and a fractional x is truncated, so 2.7 with
        // four choices picks index 2. NaN picks the default's index, or 0 if the default is also
        // NaN.
        const int i = clampIndex (x, 0, last, clampIndex (defaultValue, 0, last, 0));
        return juce::String (choices[(size_t) i]);
    }

    juce::String number (juce::roundToIntAccurate (x));
    juce::String prefix, suffix;

    switch (display)
    {
        case percent:
            // Percent shows the normalised position, not the plain value.
            number = juce::String (juce::roundToIntAccurate (toNormalised (x) * 100.0)) + "%";
            break;
        case timeWindow: number = formatTimeWindow (x); break;
        case milliseconds: suffix = " ms"; break;
        case seconds:
            suffix = " s";
            number = juce::String (x, 1);
            break;
        case hertz: suffix = " Hz"; break;
        case kilohertz:
            suffix = " kHz";
            number = juce::String (x, 2);
            break;
        case decibels:
            // Zero gets no sign, while 6.0 shows as "+6.0 dB".
            if (x > 0.0f)
                prefix = "+";
            suffix = " dB";
            number = juce::String (x, 1);
            break;
        case lufs: suffix = " LUFS"; break;
        default: break;
    }

    return prefix + number + suffix;
}

juce::String ParameterSpec::normalisedValueToText (float normalised) const
{
    return valueToText ((float) fromNormalised (normalised));
}

float ParameterSpec::textToValue (const juce::String& text) const
{
    // The framework reads "nan" and "inf" as numbers; a parameter must never hold one.
    const auto value = (float) text.getDoubleValue();
    // The value is not clamped to the range here; textToNormalisedValue clamps through
    // toNormalised.
    return std::isfinite (value) ? value : 0.0f;
}

float ParameterSpec::textToNormalisedValue (const juce::String& text) const
{
    return (float) toNormalised (textToValue (text));
}

int ParameterSpec::toIndex (double plain) const noexcept
{
    // The bounds are the whole numbers inside the range: min 0.5 and max 3.7 give 1 to 3.
    const int low = (int) std::ceil (min), high = (int) std::floor (max);
    return clampIndex (plain, low, high, clampIndex (defaultValue, low, high, low));
}

double ParameterSpec::clampToRange (double value) const noexcept
{
    if (value > max)
        return max;
    if (value < min)
        return min;
    return value;
}

void ParameterSpec::setDefaultValue (double value) noexcept
{
    if (std::isnan (value)) // nothing to clamp: keep the default there is
        return;

    defaultValue = clampToRange (value);
}

void ParameterSpec::restoreFactoryDefault() noexcept
{
    // The factory default is clamped again, so it stays inside the current min and max.
    defaultValue = clampToRange (factoryDefault);
}

//==============================================================================
float dbToGain (float decibels) noexcept
{
    // For example, -6 dB gives about 0.501.
    return (float) std::pow (10.0, (double) decibels * 0.05);
}

float gainToDb (float gain) noexcept
{
    // Negative gains give the same result as their magnitude, and a gain of 0 gives minus
    // infinity.
    return (float) (20.0 * std::log10 (std::abs ((double) gain)));
}

int64_t clampInteger (int64_t value, int64_t low, int64_t high) noexcept
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

float clampFloat (float value, float low, float high) noexcept
{
    // A NaN value fails both comparisons and is returned unchanged.
    if (low > value)
        return low;
    if (value > high)
        return high;
    return value;
}

// The curve rises slowly at first, giving finer resolution at the low end (frequencies, times).
// The mix of single and double precision is deliberate: stored documents and host automation
// depend on these exact values.
float exponentialFromNormalised (float normalised, float min, float max, float skew) noexcept
{
    // Checking the ends: normalised 0 gives min + h - h = min, and normalised 1 gives min + h(1 -
    // e) = max. With skew 4, e is about 54.6, so most of the range lies near the top of the
    // normalised span.
    const float e = std::exp (skew);
    const double h = (double) (max - min) / (1.0 - (double) e);
    return (float) ((double) min + h - std::pow ((double) e, (double) normalised) * h);
}

float exponentialToNormalised (float plain, float min, float max, float skew) noexcept
{
    const float e = std::exp (skew);
    const double h = (double) (max - min) / (1.0 - (double) e);
    // This inverts exponentialFromNormalised. ParameterSpec::toNormalised clamps whatever comes
    // back.
    return (float) (std::log (((double) min + h - (double) plain) / h) / (double) skew);
}

double beatsToSeconds (double beats, double tempo) noexcept
{
    // For example, 2 beats at 120 BPM give 1 second.
    return 60.0 / tempo * beats;
}

juce::String formatTimeWindow (float seconds)
{
    // NaN and infinity give 0, and fractions are truncated, so 59.9 shows as "59s".
    const int whole = clampIndex (seconds, -std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 0);
    // For example, 125 gives "2m5s", 120 gives "2m" and 45 gives "45s".
    const int m = whole / 60, s = whole % 60;

    if (m == 0)
        return juce::String (s) + "s";
    if (s == 0)
        return juce::String (m) + "m";
    return juce::String (m) + "m" + juce::String (s) + "s";
}

int clampIndex (double value, int low, int high, int fallback) noexcept
{
    if (! std::isfinite (value))
        return fallback;
    // Both ends are inclusive, and values in between are truncated toward zero.
    if (value <= (double) low)
        return low;
    if (value >= (double) high)
        return high;
    return (int) value;
}

} // namespace korvix

#include "analysis/graphs/GraphLabels.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace zanalysis
{

namespace
{
double roundToFourDecimals (double v)
{
    return std::floor (v * 10000.0 + 0.5) / 10000.0;
}

double roundToDecimals (double v, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    return std::floor (v * scale + 0.5) / scale;
}
} // namespace

void buildStepLabels (SGraphLabelList& list, SValueRange range, std::span<const double> steps,
                      const juce::String& unit, int maxLabels, bool skipNegative, bool timeFormat)
{
    list.clear();
    list.unit = unit;
    list.timeFormat = timeFormat;

    // An empty, reversed or unbounded range gets no labels rather than a walk that never ends.
    const double span = range.high - range.low;
    if (steps.empty() || ! (span > 0.0) || ! std::isfinite (span) || ! (steps[0] > 0.0) || ! std::isfinite (steps[0]))
        return;

    // Whole steps that fit, counted in floating point: a wide range (an unset auto-range's
    // sentinel) gives more steps than an int holds.
    const auto stepsInSpan = [span] (double step) { return std::trunc (span / step); };

    double step = steps[0];
    while (stepsInSpan (step) > maxLabels)
        step *= 2.0;

    size_t chosen = 0;
    if (stepsInSpan (step) < maxLabels)
    {
        for (size_t i = 1; i < steps.size(); ++i)
        {
            const double count = stepsInSpan (steps[i]);
            if (count > maxLabels)
                break;
            step = steps[i];
            chosen = i;
            if (count >= maxLabels)
                break;
        }
    }
    const double coarse = steps[chosen == 0 ? 0 : chosen - 1];

    // Far from 0 a step can be below the values' precision: the walk stops where it stalls.
    for (double v = roundToFourDecimals (std::floor (range.low / step) * step), next = v; v <= range.high; v = next)
    {
        next = roundToFourDecimals (v + step);
        if (! (next > v))
            next = std::numeric_limits<double>::infinity();
        if (v < range.low || (skipNegative && v < 0.0))
            continue;

        SGraphLabel label;
        label.position = (float) ((v - range.low) / span);
        label.value = v;
        label.decimals = 2;
        if (v == 0.0)
            label.showValue = label.isHighlighted = true;
        else if (std::fmod (v, coarse) == 0.0)
            label.showValue = label.isMajor = true;
        else
            label.isMinor = true;
        list.labels.add (label);
    }
}

namespace detail
{
void startBandLabels (SGraphLabelList& list)
{
    list.clear();
    list.twoRows = true;
}

void addBandLabel (SGraphLabelList& list, const SGraphHistogramBar& bar, bool withSpanBar)
{
    SGraphLabel label;
    label.position = (float) ((bar.lowerPosition + bar.upperPosition) / 2.0);
    label.value = bar.centre;
    label.decimals = 2;
    label.showValue = true;
    label.isMinor = true;
    if (withSpanBar)
    {
        label.spanBar = true;
        label.span = (float) ((bar.upperPosition - 0.0025) - (bar.lowerPosition + 0.0025));
    }
    list.labels.add (label);
}
} // namespace detail

void buildGridListLabels (SGraphLabelList& list, const CValueList<SGraphGridLine>& gridLines)
{
    list.clear();
    for (const auto& line : gridLines)
    {
        SGraphLabel label;
        label.position = (float) line.position;
        label.value = line.frequency;
        if (line.kind == 1)
        {
            label.decimals = 1;
            label.showValue = label.isMajor = true;
            const double exponent = line.frequency > 0.0 ? std::log10 (line.frequency) : 0.5;
            label.decade = std::abs (exponent - std::round (exponent)) < 1.0e-9;
        }
        else if (line.kind == 2)
        {
            label.isMinor = true;
        }
        list.labels.add (label);
    }
}

juce::String formatAxisValue (double value, int precision)
{
    const bool thousands = value >= 1000.0;
    if (thousands)
        value /= 1000.0;
    if (precision >= 0 && precision <= 2)
        value = roundToDecimals (value, precision);

    // Sized by a first pass: a huge value prints hundreds of digits.
    const int length = std::snprintf (nullptr, 0, "%0.*f", precision, value);
    if (length <= 0)
        return {};
    std::vector<char> buffer ((size_t) length + 1);
    std::snprintf (buffer.data(), buffer.size(), "%0.*f", precision, value);

    juce::String text (buffer.data());
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return thousands ? text + "k" : text;
}

void formatDuration (int seconds, juce::String& text)
{
    const int hours = seconds / 3600;
    const int minutes = (seconds - 3600 * hours) / 60;
    const int rest = seconds - 3600 * hours - 60 * minutes;

    juce::String parts;
    const auto append = [&parts] (int amount, const char* unit) {
        if (parts.isNotEmpty())
            parts << " ";
        parts << amount << unit;
    };
    if (hours > 0)
        append (hours, " h");
    if (minutes > 0)
        append (minutes, " m");
    // Seconds are left out after whole hours or minutes; alone they show even 0 or a negative
    // count below a minute.
    if (rest > 0 || (hours == 0 && minutes == 0))
        append (rest, " s");
    text << parts;
}

double roundToNiceStep (double value, double range)
{
    if (range < 0.1)
        return roundToDecimals (value, 2);
    if (range < 1.0)
        return roundToDecimals (value, 1);
    if (range < 10.0)
        return std::floor (value + 0.5);

    const double unit = range < 100.0 ? 10.0 : (range < 1000.0 ? 100.0 : 1000.0);
    return std::floor (value / unit + 0.5) * unit;
}

const NoteNames& defaultNoteNames()
{
    // Read by paint: never destroyed, as the graphs' label lists (GraphPainting.cpp).
    static const auto& names = *new NoteNames { " C", "C#", " D", "D#", " E", " F", "F#", " G", "G#", " A", "A#", " B" };
    return names;
}

juce::String noteNameForFrequency (double frequency, const NoteNames& names)
{
    // log2 of 0, a negative or NaN frequency would reach an int conversion undefined.
    if (! (frequency > 0.0) || ! std::isfinite (frequency))
        return {};

    const int n = (int) std::floor (12.0 * std::log2 (frequency / 440.0) + 0.5) + 57;
    const int octave = (int) std::floor (n / 12.0);
    juce::String text (names[(size_t) (n - 12 * octave)]);
    text << octave;
    return text.paddedRight (' ', 4);
}

} // namespace zanalysis

#pragma once

#include "analysis/CArrayGeneric.h"
#include "analysis/CValueList.h"
#include "analysis/GraphRecords.h"

#include <juce_core/juce_core.h>

#include <array>
#include <span>
#include <string>

// Axis labels as the graphs hand them to the base's painting, the builders that fill them and the
// small text functions of labels and hover readouts. Nothing here draws, so label placement can
// be checked without a graphics context.

namespace zanalysis
{

struct SGraphLabel
{
    float position = 0.0f; // fraction of the strip's length, 0 at the left or at the bottom
    double value = 0.0;
    int decimals = 2;
    bool showValue = false;
    bool isMajor = false;
    bool isMinor = false;
    bool isHighlighted = false;
    bool appendText = false;
    bool spanBar = false;
    bool priority = false;
    bool decade = false; // a power of ten on a frequency axis: label thinning always keeps it
    float span = 0.0f;   // width of the span bar as a fraction of the strip's length
    juce::String text;
};

struct SGraphLabelList
{
    explicit SGraphLabelList (int initialStorage = 0) : labels (initialStorage) {}

    // Count 0 with the storage kept, so lists reused in every paint stop allocating.
    void clear()
    {
        labels.clear();
        twoRows = false;
        unit = {};
        timeFormat = false;
    }

    bool twoRows = false;
    CValueList<SGraphLabel> labels;
    juce::String unit;
    bool timeFormat = false;
};

struct SValueRange
{
    double low = 0.0;
    double high = 0.0;
};

// Labels at regular steps over range (high > low, maxLabels >= 1): the step list's first step is
// doubled until at most maxLabels fit, or finer steps of the list are taken while they still fit.
void buildStepLabels (SGraphLabelList& list, SValueRange range, std::span<const double> steps,
                      const juce::String& unit, int maxLabels, bool skipNegative, bool timeFormat);

// One label per bar of row 0 at its centre, in two rows; buildBandLabels adds a width bar that
// stops 0.0025 of the strip short of each band edge.
template <typename Bar>
void buildBandCentreLabels (SGraphLabelList& list, const CArrayGeneric<Bar>& bars);
template <typename Bar>
void buildBandLabels (SGraphLabelList& list, const CArrayGeneric<Bar>& bars);

// Labels from an engine's grid-line list, in list order: kind 1 major with its value, kind 2 minor;
// a major label at a power of ten is a decade.
void buildGridListLabels (SGraphLabelList& list, const CValueList<SGraphGridLine>& gridLines);

// The value rounded to precision 0, 1 or 2 (others unrounded), trailing zeros dropped, and values
// from 1000 on divided by 1000 with "k": 1250 -> "1.25k".
juce::String formatAxisValue (double value, int precision);

// Appends "1 h 5 s", "1 m 30 s", "0 s" and the like to text.
void formatDuration (int seconds, juce::String& text);

// The value rounded to a precision that suits the size of range (two decimals below 0.1 ... whole
// thousands from 1000 on).
double roundToNiceStep (double value, double range);

using NoteNames = std::array<std::string, 12>;
const NoteNames& defaultNoteNames();

// The nearest equal-tempered note and octave, blank-padded to four characters (" A4 ", "D#-1").
// A frequency that is not finite and above 0 has no note: the text is empty.
juce::String noteNameForFrequency (double frequency, const NoteNames& names = defaultNoteNames());

namespace detail
{
void startBandLabels (SGraphLabelList& list);
void addBandLabel (SGraphLabelList& list, const SGraphHistogramBar& bar, bool withSpanBar);
} // namespace detail

template <typename Bar>
void buildBandLabelsFromRow (SGraphLabelList& list, const CArrayGeneric<Bar>& bars, bool withSpanBar)
{
    detail::startBandLabels (list);
    if (bars.getNumRows() < 1)
        return;

    const Bar* row = bars.getRow (0);
    for (int i = 0; i < bars.getNumColumns(); ++i)
        detail::addBandLabel (list, row[i], withSpanBar);
}

template <typename Bar>
void buildBandCentreLabels (SGraphLabelList& list, const CArrayGeneric<Bar>& bars)
{
    buildBandLabelsFromRow (list, bars, false);
}

template <typename Bar>
void buildBandLabels (SGraphLabelList& list, const CArrayGeneric<Bar>& bars)
{
    buildBandLabelsFromRow (list, bars, true);
}

} // namespace zanalysis

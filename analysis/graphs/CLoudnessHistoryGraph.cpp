/*
 * Draws the stored loudness or dynamics histories of up to two streams against a shared time axis.
 * Each delivery goes through copyStream, which copies a snapshot's histories and summary values
 * into streamA or streamB and takes its view interval as the graph's time range. Painting asks for
 * the value axis labels and then each stream; every one of these calls goes through
 * computeLoudnessRange or computeDynamicsRange. Those set the view's ranger target (fixed,
 * computed from the shown series, or the ranger's default) and glide it by the frame's elapsed
 * time. The dynamics legend lays its block out once, on first draw, from the longest value name,
 * then places the average, its class name and the share text in it.
 */
#include "analysis/graphs/CLoudnessHistoryGraph.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

namespace
{
// Columns each history is sized to when a stream is constructed; a delivery's copyFrom replaces
// that size.
constexpr int loudnessHistoryColumns = 1000;
// Threshold handed with the loudness series to the ranger's computeRange.
constexpr double loudnessRangeThreshold = -70.0;
constexpr double dynamicsRangeThreshold = 0.0;
// Lines of text under the value in the dynamics legend (class name, share); it sizes both the
// lines array and the legend layout.
constexpr int legendTextLines = 2;

// Loads one view's ranger from the style: loudness picks the loudness fields, otherwise the
// dynamics ones. The time constant and interval are shared by both views, and the percentile
// arrives in percent, so 95 becomes 0.95.
void setUpRanger (CAutoRanger& ranger, const SGraphStyle& style, bool loudness)
{
    ranger.floor = loudness ? style.loudnessRangeFloor : style.dynamicsRangeFloor;
    ranger.topLimit = loudness ? style.loudnessRangeTop : style.dynamicsRangeTop;
    // Starts at the momentary span; computeLoudnessRange switches it once auto-scaling has data.
    ranger.minSpan = loudness ? style.loudnessMinSpanMomentary : style.dynamicsMinSpan;
    ranger.maxSpan = loudness ? style.loudnessMaxSpan : style.dynamicsMaxSpan;
    ranger.quantum = loudness ? style.loudnessRangeQuantum : style.dynamicsRangeQuantum;
    ranger.timeConstant = style.rangeTimeConstant;
    ranger.percentile = (loudness ? style.loudnessRangePercentile : style.dynamicsRangePercentile) / 100.0;
    ranger.interval = style.rangeInterval;
}
} // namespace

CLoudnessHistoryGraph::SStreamHistory::SStreamHistory()
{
    // Every history gets kNoValue as both min and max for its fill value and one row of
    // loudnessHistoryColumns columns.
    for (auto* history : { &momentary, &shortTerm, &integrated, &dynamics })
    {
        *history = CArrayGeneric<SValueMinMax> (SValueMinMax { kNoValue, kNoValue });
        history->setSize (1, loudnessHistoryColumns);
    }
}

CLoudnessHistoryGraph::CLoudnessHistoryGraph() : CAnalysisGraph (0, 0, false, false)
{
    backdropCached = true;
    setUpRanger (loudnessRanger, graphStyle, true);
    setUpRanger (dynamicsRanger, graphStyle, false);
    // Until data arrives, both rangers sit at the fixed ranges, -64..0 for loudness and 6..21 for
    // dynamics by default.
    loudnessRanger.setRange (loudnessFixedRange);
    dynamicsRanger.setRange (dynamicsFixedRange);
    repaint();
}

CLoudnessHistoryGraph::~CLoudnessHistoryGraph() = default;

void CLoudnessHistoryGraph::setTracesShown (bool momentary, bool shortTerm, bool integrated)
{
    showMomentary = momentary;
    showShortTerm = shortTerm;
    showIntegrated = integrated;
}

// Names are appended to what is already there, not swapped in, so calling this twice keeps both
// sets.
void CLoudnessHistoryGraph::setValueLabels (juce::StringArray& names, juce::Array<int>& values)
{
    for (int i = 0; i < names.size(); ++i)
    {
        const SNamedValue entry { names[i].toUpperCase(), i < values.size() ? values[i] : 0 };
        int low = 0, high = valueNames.size();
        // Upper-bound search for the first entry whose value exceeds the new one. With values 0,
        // 10, 10 and a new 10: middle 1 gives low 2, middle 2 gives low 3, so the entry goes last.
        while (low < high)
        {
            const int middle = (low + high) / 2;
            if (valueNames.getReference (middle).value <= entry.value)
                low = middle + 1;
            else
                high = middle;
        }
        valueNames.insert (low, entry);
    }
    // The caller's arrays are consumed.
    names.clear();
    values.clear();
}

void CLoudnessHistoryGraph::copyStream (SStreamHistory& stream, const SAnalysisGraphSnapshot& snapshot)
{
    const auto& results = snapshot.loudness;
    stream.momentary.copyFrom (results.momentaryHistory);
    stream.shortTerm.copyFrom (results.shortTermHistory);
    stream.integrated.copyFrom (results.integratedHistory);
    stream.dynamics.copyFrom (results.dynamicsHistory);
    stream.dynamicsThreshold = results.dynamicsTarget;
    stream.dynamicsShare = results.psrShareAtTarget;
    stream.dynamicsAverage = results.psrMean;
    // Both streams share this one interval, so the stream delivered last decides the time axis.
    timeRange = results.viewInterval;
}

void CLoudnessHistoryGraph::setStreamAData (const SAnalysisGraphSnapshot& snapshotA, const SAnalysisGraphSnapshot&)
{
    copyStream (streamA, snapshotA);
}

void CLoudnessHistoryGraph::setStreamBData (const SAnalysisGraphSnapshot& snapshotB)
{
    copyStream (streamB, snapshotB);
}

void CLoudnessHistoryGraph::clearStreamAData()
{
    // One row and zero columns: hasData then fails its column test, and areStreamsComparable sees
    // a count of 0.
    for (auto* history : { &streamA.momentary, &streamA.shortTerm, &streamA.integrated, &streamA.dynamics })
        history->setSize (1, 0);
}

void CLoudnessHistoryGraph::clearStreamBData()
{
    for (auto* history : { &streamB.momentary, &streamB.shortTerm, &streamB.integrated, &streamB.dynamics })
        history->setSize (1, 0);
}

// The loudness view tests the momentary history even when momentary is hidden. A zero or inverted
// time span counts as no data, whatever the histories hold.
bool CLoudnessHistoryGraph::hasData (const SStreamHistory& stream) const
{
    const auto& history = dynamicsView ? stream.dynamics : stream.momentary;
    return timeRange.end - timeRange.start > 0.0 && history.getNumRows() > 0 && history.getNumColumns() >= 1;
}

// The streams match when the histories of the current view have the same column count.
bool CLoudnessHistoryGraph::areStreamsComparable()
{
    if (dynamicsView)
        return streamA.dynamics.getNumColumns() == streamB.dynamics.getNumColumns();
    return streamA.momentary.getNumColumns() == streamB.momentary.getNumColumns();
}

// Short-term whenever momentary is hidden, even if short-term is hidden too, so the range can
// follow a trace that isn't drawn.
const CArrayGeneric<SValueMinMax>& CLoudnessHistoryGraph::loudnessSeries (const SStreamHistory& stream) const
{
    return showMomentary ? stream.momentary : stream.shortTerm;
}

// With auto-scale off, the target is the fixed range and elapsed is reset. With data, layout 1
// ranges over A, layout 2 over B, and otherwise both when both have data. If the chosen layout's
// stream lacks data but the other has some, no branch runs and the previous target stays. With no
// data at all, the target falls back to the ranger's default range.
SValueRange CLoudnessHistoryGraph::computeRange (CAutoRanger& ranger, SValueRange fixedRange,
                                                 const CArrayGeneric<SValueMinMax>& seriesA,
                                                 const CArrayGeneric<SValueMinMax>& seriesB, double threshold)
{
    const bool aHasData = hasStreamAData(), bHasData = hasStreamBData();
    if (! autoScale)
    {
        ranger.targetLow = fixedRange.low;
        ranger.targetHigh = fixedRange.high;
        ranger.elapsed = 0.0;
    }
    else if (aHasData || bHasData)
    {
        if (layout == 1 && aHasData)
            ranger.computeRange (seriesA, threshold);
        else if (layout == 2 && bHasData)
            ranger.computeRange (seriesB, threshold);
        else if (aHasData && bHasData)
            ranger.computeRange (seriesA, threshold, &seriesB);
    }
    else
    {
        const auto fallback = ranger.defaultRange();
        ranger.targetLow = fallback.low;
        ranger.targetHigh = fallback.high;
        ranger.elapsed = 0.0;
    }

    // A long pause since the last frame (a page shown again) jumps to the target.
    const double dt = frameTime - lastFrameTime;
    // A backwards clock is clamped to a zero step; the jump flag still comes from the raw
    // difference.
    const auto shown = ranger.smooth (std::max (0.0, dt), dt > 0.5);
    // High is kept from falling below low, so an inverted smoothed range becomes a zero span at
    // low.
    return { shown.low, std::max (shown.high, shown.low) };
}

SValueRange CLoudnessHistoryGraph::computeLoudnessRange()
{
    // Set only while auto-scaling with data, so the span rule tracks which of momentary or
    // short-term the range follows.
    if (autoScale && (hasStreamAData() || hasStreamBData()))
        loudnessRanger.minSpan = showMomentary ? graphStyle.loudnessMinSpanMomentary : graphStyle.loudnessMinSpan;
    return computeRange (loudnessRanger, loudnessFixedRange, loudnessSeries (streamA), loudnessSeries (streamB),
                         loudnessRangeThreshold);
}

SValueRange CLoudnessHistoryGraph::computeDynamicsRange()
{
    return computeRange (dynamicsRanger, dynamicsFixedRange, streamA.dynamics, streamB.dynamics, dynamicsRangeThreshold);
}

void CLoudnessHistoryGraph::getValueAxisLabels (SGraphLabelList& labels)
{
    const auto range = dynamicsView ? computeDynamicsRange() : computeLoudnessRange();
    // The cap on value labels is halved, from 30 to 15, for layout 3 with legend position 0.
    const int maxLabels = layout == 3 && legendPosition == 0 ? 15 : 30;
    buildStepLabels (labels, range, decibelSteps, {}, maxLabels, false, false);
}

void CLoudnessHistoryGraph::getValueAxisLabelsA (SGraphLabelList& labels)
{
    getValueAxisLabels (labels);
}

void CLoudnessHistoryGraph::getValueAxisLabelsB (SGraphLabelList& labels)
{
    getValueAxisLabels (labels);
}

void CLoudnessHistoryGraph::getFrequencyAxisLabelsA (SGraphLabelList& labels)
{
    // Time labels in seconds, at most 20. An end before the start is clamped to the start, giving
    // an empty span.
    buildStepLabels (labels, { timeRange.start, std::max (timeRange.end, timeRange.start) }, secondsSteps, " s", 20, true, true);
}

void CLoudnessHistoryGraph::getFrequencyAxisLabelsB (SGraphLabelList& labels)
{
    // Plot B reuses A's labels because the time range is shared.
    getFrequencyAxisLabelsA (labels);
}

void CLoudnessHistoryGraph::drawPlotBackground (juce::Graphics& g)
{
    fillPlotBackground (g);
}

void CLoudnessHistoryGraph::drawStreamA (juce::Graphics& g, int drawMode)
{
    drawStream (g, drawMode, streamA, streamAStyle);
}

void CLoudnessHistoryGraph::drawStreamB (juce::Graphics& g, int drawMode)
{
    drawStream (g, drawMode, streamB, streamBStyle);
}

void CLoudnessHistoryGraph::drawStream (juce::Graphics& g, int drawMode, const SStreamHistory& stream,
                                        const SGraphStreamStyle& style)
{
    // A stream alone or behind gets the silence shading and the filled parts; the one in front
    // only its outlines.
    const bool inFront = drawMode == 2;
    if (dynamicsView)
    {
        const auto range = computeDynamicsRange();
        // Point count comes from the drawn history itself, so each stream spans its own column
        // count.
        const int maxPoints = stream.dynamics.getNumColumns();
        if (! inFront)
            drawSilenceShading (g, stream.dynamics, maxPoints);
        drawHistoryColumns (g, stream.dynamics, range, style.dynamicsLine, style.dynamicsLineWidth, maxPoints,
                            inFront ? juce::Colours::transparentBlack : style.dynamicsColumns, stream.dynamicsThreshold);
        return;
    }

    const auto range = computeLoudnessRange();
    const int maxPoints = stream.momentary.getNumColumns();
    const bool behind = drawMode == 1;
    if (! inFront)
        drawSilenceShading (g, stream.momentary, maxPoints);
    // The target line is left out behind, so it is drawn only once when two streams overlap.
    if (! behind)
        drawTargetLine (g, range, targetLoudness);

    if (showMomentary)
        drawHistoryAboveTarget (g, stream.momentary, range,
                                behind ? style.momentaryLineBehind : inFront ? style.momentaryLineFront
                                                                             : style.momentaryLine,
                                style.momentaryLineWidth, maxPoints, 0.0f, targetLoudness);
    if (showShortTerm)
        drawHistoryAboveTarget (g, stream.shortTerm, range, behind ? style.shortTermLineBehind : style.shortTermLine,
                                style.shortTermLineWidth, maxPoints, inFront ? 0.0f : style.shortTermFillAlpha,
                                targetLoudness);
    if (showIntegrated)
        drawHistoryAboveTarget (g, stream.integrated, range,
                                behind ? style.integratedLineBehind : inFront ? style.integratedLineFront
                                                                              : style.integratedLine,
                                style.integratedLineWidth, maxPoints, 0.0f, targetLoudness);
}

void CLoudnessHistoryGraph::drawLegendA (juce::Graphics& g, int drawMode)
{
    drawDynamicsLegend (g, streamAStyle.legendColour, drawMode, streamA);
}

void CLoudnessHistoryGraph::drawLegendB (juce::Graphics& g, int drawMode)
{
    drawDynamicsLegend (g, streamBStyle.legendColour, drawMode, streamB);
}

// The average is truncated toward zero, then the list is scanned from the top for the last name at
// or below it. With names at 0, 8 and 14, an average of 9.7 gives 9 and the name at 8. Anything
// below the lowest value gives "-".
juce::String CLoudnessHistoryGraph::legendClassText (const SValueValid& average) const
{
    if (! average.valid)
        return "-";
    const int whole = (int) average.value;
    for (int i = valueNames.size(); --i >= 0;)
        if (valueNames.getReference (i).value <= whole)
            return valueNames.getReference (i).name;
    return "-";
}

juce::String CLoudnessHistoryGraph::legendShareText (const SValueValid& share, double threshold)
{
    if (! share.valid)
        return "-";
    // A share of 87.34 prints as 87.3, followed by "% > ", the threshold and "dB".
    return juce::String (share.value, 1) + "% > " + juce::String (threshold) + "dB";
}

void CLoudnessHistoryGraph::legendValueTexts (double average, juce::String& whole, juce::String& decimals)
{
    // Rounds to tenths first. 12.36 gives 124, so "12" and ".4". Integer division drops the sign
    // between 0 and -1, so -0.4 gives tenths -4 and a whole part of 0; the explicit "-" makes it
    // "-0", and abs keeps the decimals unsigned.
    const int tenths = juce::roundToInt (average * 10.0);
    whole = juce::String (tenths < 0 && tenths > -10 ? "-" : "") + juce::String (tenths / 10);
    decimals = "." + juce::String (std::abs (tenths % 10));
}

// With a strip of 200, a gap of 10 and a block of 60: mode 1 gives 100 - 5 - 60 = 35, mode 2 gives
// 5 + 100 = 105, and mode 0 gives 100 - 30 = 70.
int CLoudnessHistoryGraph::legendBlockTop (int stripHeight, int drawMode)
{
    if (drawMode == 1)
        return stripHeight / 2 - legendGap / 2 - legendBlockHeight;
    if (drawMode == 2)
        return legendGap / 2 + stripHeight / 2;
    return stripHeight / 2 - legendBlockHeight / 2;
}

void CLoudnessHistoryGraph::drawDynamicsLegend (juce::Graphics& g, juce::Colour colour, int drawMode,
                                                const SStreamHistory& stream)
{
    // Built only while null, so value names or a font set after the first draw don't change the
    // layout.
    if (legendLayout == nullptr)
    {
        juce::String longest;
        for (const auto& entry : valueNames)
            if (entry.name.length() > longest.length())
                longest = entry.name;
        legendLayout = std::make_unique<SDynamicsLegendLayout> ((float) legendBlockWidth, (float) legendBlockHeight,
                                                                (float) legendMargin, (float) legendInset,
                                                                legendTextLines, longest, graphFont);
    }
    const auto& layoutOfLegend = *legendLayout;
    const auto& block = layoutOfLegend.block;
    // The layout holds offsets within the block; y0 moves the whole block to its place for this
    // draw mode.
    const int y0 = legendBlockTop (layerExtent (g).getHeight(), drawMode);

    g.setColour (colour);
    g.drawRoundedRectangle (block.getX(), (float) y0 + block.getY(), block.getWidth(), block.getHeight(),
                            graphStyle.legendCornerSize, graphStyle.legendFrameWidth);

    const auto& valueFont = layoutOfLegend.valueFont;
    const auto& decimalsFont = layoutOfLegend.decimalsFont;
    const int cx = (int) (block.getX() + block.getWidth() * 0.5f);
    const int hv = (int) valueFont.getHeight();
    // Top of the value text, taken from the value area's top plus the layout's vertical offset.
    const int yI = (int) ((float) (hv / 2 + y0 + layoutOfLegend.valueArea.getY()) + layoutOfLegend.valueOffset) - hv / 2;

    const auto& average = stream.dynamicsAverage;
    if (average.valid)
    {
        juce::String wholeText, decimalText;
        legendValueTexts (average.value, wholeText, decimalText);

        const float wI = std::ceil (valueFont.getStringWidthFloat (wholeText));
        const float ws = decimalsFont.getStringWidthFloat (" ");
        // The whole part is centred on the block, then moved left by one space of the decimals
        // font, which roughly balances the decimals drawn to its right.
        const float xI = (float) cx - wI / 2.0f - ws;
        g.setFont (valueFont);
        g.drawText (wholeText, juce::Rectangle<float> (xI, (float) yI, wI, valueFont.getHeight()),
                    juce::Justification::centredTop, false);

        // Sets the smaller decimals against the bottom of the whole part, corrected by the
        // difference of the two fonts' descents and raised by 2 pixels.
        const int yD = yI + hv + (int) (decimalsFont.getDescent() - valueFont.getDescent() + 0.5f - 2.0f)
                       - (int) decimalsFont.getHeight();
        g.setFont (decimalsFont);
        g.drawText (decimalText,
                    juce::Rectangle<float> (xI + wI, (float) yD, std::ceil (decimalsFont.getStringWidthFloat (decimalText)),
                                            decimalsFont.getHeight()),
                    juce::Justification::centred, false);
    }
    else
    {
        // Without a valid average, a single dash is centred in the value line.
        const float w = valueFont.getStringWidthFloat ("-");
        g.setFont (valueFont);
        g.drawText ("-", juce::Rectangle<float> ((float) cx - w / 2.0f, (float) yI, w, valueFont.getHeight()),
                    juce::Justification::centredTop, false);
    }

    const juce::String lines[legendTextLines] = { legendClassText (average),
                                                  legendShareText (stream.dynamicsShare, stream.dynamicsThreshold) };
    const auto& textArea = layoutOfLegend.textArea;
    g.setFont (layoutOfLegend.textFont);
    // Lines step down from the text area's top by lineSpacing and are drawn with ellipses if they
    // are too wide.
    for (int i = 0; i < legendTextLines; ++i)
        g.drawText (lines[i],
                    juce::Rectangle<float> ((float) textArea.getX(),
                                            (float) (y0 + textArea.getY() + (int) ((float) i * layoutOfLegend.lineSpacing)),
                                            (float) textArea.getWidth(), layoutOfLegend.textFont.getHeight()),
                    juce::Justification::centred, true);
}

} // namespace zanalysis

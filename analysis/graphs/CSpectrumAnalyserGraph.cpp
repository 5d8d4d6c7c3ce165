/*
 * Holds the peak and average spectrum results of streams A and B and draws each stream as a curve
 * or as band bars, depending on that stream's average results. The stream setters hand their
 * snapshot to takeStream with stream number 1 or 2. takeStream copies both results and, only when
 * the snapshot's valid flag is set, updates the frequency range. Axis labels, drawing, the hover
 * readout and the data checks all branch on the average results' isBandMode, measuring levels
 * against bandRange in band mode and curveRange otherwise. writeFrameKey writes the flags, the
 * ranges and the results of the streams the layout includes.
 */
#include "analysis/graphs/CSpectrumAnalyserGraph.h"

#include <cmath>

namespace zanalysis
{

CSpectrumAnalyserGraph::CSpectrumAnalyserGraph() : CAnalysisGraph (0, 0, false, true)
{
    hoverReadoutEnabled = true;
    backdropCached = true;
}

CSpectrumAnalyserGraph::~CSpectrumAnalyserGraph() = default;

void CSpectrumAnalyserGraph::setResultsShown (bool peak, bool average)
{
    showPeak = peak;
    showAverage = average;
}

void CSpectrumAnalyserGraph::takeStream (int stream, const SAnalysisGraphSnapshot& snapshot, SSpectrumResults& peak,
                                         SSpectrumResults& average)
{
    // The engine's worker may withdraw the results at any time: the flag is read once.
    const bool valid = snapshot.spectrumValid.load();
    // Both results are copied whatever the flag says, so a withdrawn snapshot still replaces them;
    // only the range update waits on the flag.
    peak.copyFrom (snapshot.spectrumPeak);
    average.copyFrom (snapshot.spectrumAverage);

    // Only a snapshot carrying results brings a frequency range; a cleared one holds {0, 0}.
    if (! valid)
        return;
    const double low = snapshot.spectrumSpan.lowest;
    // top is never below low, so the range is never inverted: a span of {100, 50} becomes {100,
    // 100}.
    const double top = std::max (low, snapshot.spectrumSpan.highest);
    setStreamFrequencyRange (stream, low, top);
    // Both streams share frequencyRange, so the last valid snapshot of either stream sets the
    // range that the curve-mode hover readout uses.
    frequencyRange = { low, top };
}

void CSpectrumAnalyserGraph::setStreamAData (const SAnalysisGraphSnapshot& snapshotA, const SAnalysisGraphSnapshot&)
{
    // The second snapshot is ignored here; A's results come from snapshotA alone.
    takeStream (1, snapshotA, peakResultsA, averageResultsA);
}

void CSpectrumAnalyserGraph::setStreamBData (const SAnalysisGraphSnapshot& snapshotB)
{
    takeStream (2, snapshotB, peakResultsB, averageResultsB);
}

void CSpectrumAnalyserGraph::clearStreamAData()
{
    peakResultsA.clear();
    averageResultsA.clear();
}

void CSpectrumAnalyserGraph::clearStreamBData()
{
    peakResultsB.clear();
    averageResultsB.clear();
}

void CSpectrumAnalyserGraph::valueLabels (SGraphLabelList& labels, const SSpectrumResults& average)
{
    // Layout 3 with legend position 0 caps the value labels at 10; every other case allows 22.
    const int maxLabels = layout == 3 && legendPosition == 0 ? 10 : 22;
    // The label span follows the average results' mode: bandRange (-60 to 24 by default) for bars,
    // curveRange (-120 to 0) for curves.
    buildStepLabels (labels, average.isBandMode() ? bandRange : curveRange, decibelSteps, {}, maxLabels, false, false);
}

void CSpectrumAnalyserGraph::getValueAxisLabelsA (SGraphLabelList& labels) { valueLabels (labels, averageResultsA); }
void CSpectrumAnalyserGraph::getValueAxisLabelsB (SGraphLabelList& labels) { valueLabels (labels, averageResultsB); }

void CSpectrumAnalyserGraph::getFrequencyAxisLabelsA (SGraphLabelList& labels)
{
    averageResultsA.isBandMode() ? buildBandLabels (labels, averageResultsA.getBars())
                                 : buildGridListLabels (labels, averageResultsA.getGridLines());
}

void CSpectrumAnalyserGraph::getFrequencyAxisLabelsB (SGraphLabelList& labels)
{
    averageResultsB.isBandMode() ? buildBandLabels (labels, averageResultsB.getBars())
                                 : buildGridListLabels (labels, averageResultsB.getGridLines());
}

void CSpectrumAnalyserGraph::drawPlotBackground (juce::Graphics& g)
{
    fillPlotBackground (g);
}

void CSpectrumAnalyserGraph::drawStream (juce::Graphics& g, int drawMode, const SGraphStreamStyle& style,
                                         const SSpectrumResults& peak, const SSpectrumResults& average)
{
    const juce::Colour none;
    if (average.isBandMode())
    {
        // drawMode splits each bar's width at 1 - overlaidBandSplit. Mode 1 draws the part left of
        // the split, mode 2 the part right of it, and any other mode the whole bar. With a split
        // setting of 0.25, mode 1 covers the left 75% and mode 2 the right 25%.
        const float split = 1.0f - graphStyle.overlaidBandSplit;
        const float from = drawMode == 2 ? split : 0.0f;
        const float to = drawMode == 1 ? split : 1.0f;
        if (showPeak)
        {
            drawBars (g, peak.getBars(), bandRange, false, style.spectrumPeakBar, from, to);
            // The same peak bars again with holdRow set, which gives a 2 px mark at each bar's
            // value on top of its fill.
            drawBars (g, peak.getBars(), bandRange, true, style.spectrumHoldLine, from, to);
        }
        if (showAverage)
            drawBars (g, average.getBars(), bandRange, false, style.spectrumAverageBar, from, to);
        return;
    }

    // In curve mode the peak fill is skipped in mode 2. The peak line is drawn last in every mode,
    // so it lies above the average.
    if (showPeak && drawMode != 2)
        drawCurve (g, peak.getCurve(), curveRange, style.spectrumPeakFill, none, 0.0f);
    if (showAverage)
    {
        if (drawMode == 0)
            drawCurve (g, average.getCurve(), curveRange, style.spectrumAverageFill, style.spectrumAverageLine,
                       style.spectrumAverageLineWidth);
        else if (drawMode == 1)
            drawCurve (g, average.getCurve(), curveRange, style.spectrumAverageBehind, style.spectrumAverageBehind,
                       style.spectrumAverageLineWidth);
        else
            drawCurve (g, average.getCurve(), curveRange, none, style.spectrumAverageLineFront,
                       style.spectrumAverageLineWidthFront);
    }
    if (showPeak)
        drawCurve (g, peak.getCurve(), curveRange, none, style.spectrumPeakLine, style.spectrumPeakLineWidth);
}

void CSpectrumAnalyserGraph::drawStreamA (juce::Graphics& g, int drawMode)
{
    drawStream (g, drawMode, streamAStyle, peakResultsA, averageResultsA);
}

void CSpectrumAnalyserGraph::drawStreamB (juce::Graphics& g, int drawMode)
{
    drawStream (g, drawMode, streamBStyle, peakResultsB, averageResultsB);
}

juce::String CSpectrumAnalyserGraph::describeHoverPoint (juce::Point<int> point, int w, int h, int& crosshairX)
{
    crosshairX = point.x;
    // fx divides by w while fy divides by h - 1, so the bottom row y = h - 1 gives fy = 1, the low
    // end of the range.
    const float fx = (float) point.x / (float) w;
    const float fy = (float) point.y / (float) (h - 1);

    const bool aBands = hasStreamAData() && averageResultsA.isBandMode();
    // B's bars are read only when A does not show bands itself.
    const bool bBands = ! aBands && hasStreamBData() && averageResultsB.isBandMode();
    if (aBands || bBands)
    {
        const auto& bars = hasStreamAData() ? averageResultsA.getBars() : averageResultsB.getBars();
        if (bars.getNumRows() < 1 || bars.getNumColumns() < 1)
            return {};
        const auto& bar = nearestBand (bars, fx);
        // The crosshair snaps to the band's middle: bar positions 0.2 and 0.3 on a 500 px plot
        // give x = 125.
        crosshairX = (int) (w * 0.5 * (bar.lowerPosition + bar.upperPosition));
        // Level runs linearly from bandRange.high at the top to bandRange.low at the bottom; with
        // -60 to 24 and fy = 0.5 it gives -18 dB.
        const double level = bandRange.high - fy * (bandRange.high - bandRange.low);
        return formatAxisValue (std::floor (bar.centre + 0.5), 2) + " Hz " + formatAxisValue (level, 1) + " dB";
    }

    // The readout gets the fraction at the pointer and the fraction one pixel to its left; an
    // empty result means no readout at all.
    const auto frequency = frequencyReadoutText (frequencyRange, fx, (point.x - 1) / (double) w);
    if (frequency.isEmpty())
        return {};
    const double level = curveRange.high - fy * (curveRange.high - curveRange.low);
    return frequency + "  " + formatAxisValue (level, 1) + " dB";
}

void CSpectrumAnalyserGraph::drawHoverReadout (juce::Graphics& g, int, juce::Point<int> point, bool pointerInThisPlot,
                                               bool isSecondPlot)
{
    // The plot size comes from the layer extent of g, which describeHoverPoint uses as w and h.
    const auto clip = layerExtent (g);
    int crosshairX = point.x;
    const auto text = describeHoverPoint (point, clip.getWidth(), clip.getHeight(), crosshairX);
    const juce::Point<int> at (crosshairX, point.y);
    drawReadout (g, at, text, pointerInThisPlot, isSecondPlot, false);
}

bool CSpectrumAnalyserGraph::holdsData (const SSpectrumResults& average)
{
    // A result array with no rows counts as zero columns, so rowless results count as no data.
    const auto columns = [] (const auto& array) { return array.getNumRows() > 0 ? array.getNumColumns() : 0; };
    return average.isBandMode() ? columns (average.getBars()) > 0 : columns (average.getCurve()) > 0;
}

bool CSpectrumAnalyserGraph::isStreamADrawnFirst()
{
    // If A holds data, A goes first exactly when it is in band mode; otherwise B's mode decides.
    return hasStreamAData() ? averageResultsA.isBandMode() : averageResultsB.isBandMode();
}

bool CSpectrumAnalyserGraph::isStreamAInBands() { return averageResultsA.isBandMode(); }
bool CSpectrumAnalyserGraph::hasStreamAData() { return holdsData (averageResultsA); }
bool CSpectrumAnalyserGraph::hasStreamBData() { return holdsData (averageResultsB); }

bool CSpectrumAnalyserGraph::areStreamsComparable()
{
    // Only the modes are compared, so two streams in the same mode are comparable even if either
    // one is empty.
    return averageResultsA.isBandMode() == averageResultsB.isBandMode();
}

bool CSpectrumAnalyserGraph::writeFrameKey (juce::OutputStream& key)
{
    // Key order: the two flags, the four range bounds, then for each included stream its peak and
    // then its average results, each as plot type, curve and bars.
    key.writeBool (showPeak);
    key.writeBool (showAverage);
    for (const double v : { curveRange.low, curveRange.high, bandRange.low, bandRange.high })
        key.writeDouble (v);
    // Only the streams the layout draws: a stream's spectrum changes with each of its own frames.
    auto writeStream = [&key] (const SSpectrumResults& peak, const SSpectrumResults& average) {
        for (const auto* results : { &peak, &average })
        {
            key.writeInt (results->getPlotType());
            writeKeyArray (key, results->getCurve());
            writeKeyArray (key, results->getBars());
        }
    };
    // Layout 2 leaves A out of the key and layout 1 leaves B out; every other layout writes both
    // streams.
    if (layout != 2)
        writeStream (peakResultsA, averageResultsA);
    if (layout != 1)
        writeStream (peakResultsB, averageResultsB);
    return true;
}

} // namespace zanalysis

/*
 * Draws spectral correlation per stream as a range with its average (curves or band bars) against
 * a value axis, and a broadband meter in the legend. The CBipolarSpectralGraph base is bound to
 * the snapshot's correlation members; takeMoreOf additionally copies each stream's meter history
 * and the shared time range. In history mode the frequency axis carries time labels, the streams
 * are drawn from the meter history as range bands, and the hover readout is off. drawMode selects
 * the normal (0), behind (1) or front colours; front draws no range fill. writeFrameKey writes the
 * drawing state this class reads.
 */
#include "analysis/graphs/CCorrelationGraph.h"

#include <cmath>

namespace zanalysis
{

CCorrelationGraph::CCorrelationGraph()
    : CBipolarSpectralGraph (0, 0,
                             { &SAnalysisGraphSnapshot::spectralCorrelationEnvelope, &SAnalysisGraphSnapshot::spectralCorrelationAverage,
                               &SAnalysisGraphSnapshot::spectralCorrelationSpan, &SAnalysisGraphSnapshot::spectralCorrelationValid })
{
    // The histories start at their default content, so drawing in history mode before any snapshot
    // arrives has arrays to read.
    historyA.resetToDefault();
    historyB.resetToDefault();
    legendsOverFrame = true;
}

CCorrelationGraph::~CCorrelationGraph() = default;

void CCorrelationGraph::setHistoryMode (bool on)
{
    historyMode = on;
    // The isolation overlays are shown exactly when history mode is off.
    setIsolationOverlaysShown (! on);
}

void CCorrelationGraph::takeMoreOf (int stream, const SAnalysisGraphSnapshot& snapshot)
{
    (stream == 1 ? historyA : historyB).copyFrom (snapshot.meterHistory);
    // Both streams write the same historyTimeRange, so the stream taken last sets the time labels.
    historyTimeRange = snapshot.meterTimeRange;
}

void CCorrelationGraph::valueLabels (SGraphLabelList& labels)
{
    // Layout 3 with legend position 0 allows at most 9 value labels; every other combination
    // allows 21.
    const int maxLabels = layout == 3 && legendPosition == 0 ? 9 : 21;
    buildStepLabels (labels, valueRange, fineSteps, {}, maxLabels, false, false);
}

void CCorrelationGraph::getValueAxisLabelsA (SGraphLabelList& labels) { valueLabels (labels); }
void CCorrelationGraph::getValueAxisLabelsB (SGraphLabelList& labels) { valueLabels (labels); }

bool CCorrelationGraph::timeLabels (SGraphLabelList& labels)
{
    if (! historyMode)
        return false;
    const double start = historyTimeRange.start;
    // The end is raised to at least the start, so an inverted time range still gives a valid label
    // span.
    buildStepLabels (labels, { start, std::max (start, historyTimeRange.end) }, secondsSteps, " s", 20, true, true);
    return true;
}

void CCorrelationGraph::getFrequencyAxisLabelsA (SGraphLabelList& labels)
{
    // In history mode the time labels take the place of the base class's band or grid labels.
    if (! timeLabels (labels))
        CBipolarSpectralGraph::getFrequencyAxisLabelsA (labels);
}

void CCorrelationGraph::getFrequencyAxisLabelsB (SGraphLabelList& labels)
{
    if (! timeLabels (labels))
        CBipolarSpectralGraph::getFrequencyAxisLabelsB (labels);
}

void CCorrelationGraph::drawPlotBackground (juce::Graphics& g) { fillBipolarPlotBackground (g); }
void CCorrelationGraph::drawLegendBackground (juce::Graphics& g) { fillBipolarPlotBackground (g); }

void CCorrelationGraph::drawStream (juce::Graphics& g, int drawMode, const SGraphStreamStyle& style,
                                    const SBipolarSpectralResults& results, const SBipolarSpectralCurve& curve,
                                    const CArrayGeneric<SValueMinMax>& history)
{
    // A default juce::Colour is fully transparent, so front mode draws no range at all.
    const juce::Colour none;
    if (historyMode)
    {
        const float width = style.correlationHistoryLineWidth;
        const int points = history.getNumColumns();
        // Every column of the history is drawn as a point. Mode 0 uses the plain line, mode 1 the
        // behind line scaled by its width factor, and any other mode the front line with no fill.
        if (drawMode == 0)
            drawRangeBandWithColumns (g, history, valueRange, style.correlationHistoryLine, width, points,
                                      style.correlationHistoryFillAlpha);
        else if (drawMode == 1)
            drawRangeBandWithColumns (g, history, valueRange, style.correlationHistoryLineBehind,
                                      width * style.correlationHistoryWidthBehind, points, style.correlationHistoryFillAlpha);
        else
            drawRangeBandWithColumns (g, history, valueRange, style.correlationHistoryLineFront,
                                      width * style.correlationHistoryWidthFront, points, 0.0f);
        return;
    }

    if (curve.isBandMode())
    {
        const juce::Colour average = drawMode == 0   ? style.correlationAverageBar
                                     : drawMode == 1 ? style.correlationAverageBarBehind
                                                     : style.correlationAverageBarFront;
        const juce::Colour range = drawMode == 0   ? style.correlationRangeBar
                                   : drawMode == 1 ? style.correlationRangeBarBehind
                                                   : none;
        // The opacity factors apply on top of each colour's own alpha, for the average and the
        // range separately.
        drawBandMeters (g, curve.getBars(), results.getLowerBars(), results.getUpperBars(), valueRange,
                        withAlphaFactor (average, averageOpacity), withAlphaFactor (range, rangeOpacity), true);
        return;
    }

    const juce::Colour average = drawMode == 0   ? style.correlationAverageLine
                                 : drawMode == 1 ? style.correlationAverageLineBehind
                                                 : style.correlationAverageLineFront;
    const juce::Colour range = drawMode == 0   ? style.correlationRangeFill
                               : drawMode == 1 ? style.correlationRangeFillBehind
                                               : none;
    // Front mode gets no shading, matching its absent range fill.
    const float shading = drawMode == 0   ? style.correlationRangeShading
                          : drawMode == 1 ? style.correlationRangeShadingBehind
                                          : 0.0f;
    drawBipolarCurve (g, curve.getCurve(), results.getLowerCurve(), results.getUpperCurve(), valueRange,
                      withAlphaFactor (average, averageOpacity), style.averageLineWidth,
                      withAlphaFactor (range, rangeOpacity), shading);
}

void CCorrelationGraph::drawStreamA (juce::Graphics& g, int drawMode)
{
    drawStream (g, drawMode, streamAStyle, resultsA, curveA, historyA);
}

void CCorrelationGraph::drawStreamB (juce::Graphics& g, int drawMode)
{
    drawStream (g, drawMode, streamBStyle, resultsB, curveB, historyB);
}

void CCorrelationGraph::drawLegend (juce::Graphics& g, int drawMode, const SGraphStreamStyle& style,
                                    const SPanCorrelationMeterValues& meter)
{
    const juce::Colour value = drawMode == 0   ? style.correlationAverageBar
                               : drawMode == 1 ? style.correlationAverageBarBehind
                                               : style.correlationAverageBarFront;
    const juce::Colour range = drawMode == 0   ? style.correlationRangeBar
                               : drawMode == 1 ? style.correlationRangeBarBehind
                                               : juce::Colour();
    drawLegendMeter (g, meter.correlation, meter.correlationLow, meter.correlationHigh, valueRange,
                     withAlphaFactor (value, averageOpacity), withAlphaFactor (range, rangeOpacity), true);
}

void CCorrelationGraph::drawLegendA (juce::Graphics& g, int drawMode) { drawLegend (g, drawMode, streamAStyle, meterA); }
void CCorrelationGraph::drawLegendB (juce::Graphics& g, int drawMode) { drawLegend (g, drawMode, streamBStyle, meterB); }

juce::String CCorrelationGraph::describeHoverPoint (juce::Point<int> point, int w, int h, int& crosshairX)
{
    // The crosshair stays at the pointer unless a band readout moves it.
    crosshairX = point.x;
    if (historyMode)
        return {};
    const double fx = (double) point.x / (double) w;
    // Dividing by h - 1 makes the bottom pixel row read exactly valueRange.low. For example, with
    // the range [-1, 1], h 101 and y 25, fy is 0.25 and the value is 1 - 0.25 * 2 = 0.5.
    const double fy = (double) point.y / (double) (h - 1);
    const double value = valueRange.high - fy * (valueRange.high - valueRange.low);

    if (const auto* bands = readoutBands())
    {
        const auto& bar = nearestBand (*bands, fx);
        // The crosshair snaps to the middle of the nearest band; the band positions are fractions
        // of the plot width.
        crosshairX = (int) (w * 0.5 * (bar.lowerPosition + bar.upperPosition));
        // The band centre is rounded to whole hertz, and the value is shown with two decimals.
        return formatAxisValue (std::floor (bar.centre + 0.5), 2) + " Hz " + formatAxisValue (value, 2);
    }

    // The fraction of the previous pixel is passed as well; if no frequency text results, the
    // whole readout is empty.
    const auto frequency = frequencyReadoutText (frequencyRange, fx, (double) (point.x - 1) / (double) w);
    return frequency.isEmpty() ? juce::String() : frequency + "  " + formatAxisValue (value, 2);
}

void CCorrelationGraph::drawHoverReadout (juce::Graphics& g, int, juce::Point<int> point, bool pointerInThisPlot,
                                          bool isSecondPlot)
{
    if (historyMode)
        return;
    // The text is placed using the size of the layer being drawn, not the component's size.
    const auto clip = layerExtent (g);
    int crosshairX = point.x;
    // describeHoverPoint may move crosshairX, so the readout is drawn at the snapped x but at the
    // pointer's y.
    const auto text = describeHoverPoint (point, clip.getWidth(), clip.getHeight(), crosshairX);
    const juce::Point<int> at (crosshairX, point.y);
    drawReadout (g, at, text, pointerInThisPlot, isSecondPlot, false);
}

bool CCorrelationGraph::writeFrameKey (juce::OutputStream& key)
{
    // The key starts with the mode and the visual parameters, because a change in any of them
    // changes the picture even when the data are the same.
    key.writeBool (historyMode);
    key.writeFloat (rangeOpacity);
    key.writeFloat (averageOpacity);
    key.writeDouble (valueRange.low);
    key.writeDouble (valueRange.high);
    // Only the streams the layout draws.
    auto writeStream = [this, &key] (const SBipolarSpectralResults& results, const SBipolarSpectralCurve& curve,
                                     const CArrayGeneric<SValueMinMax>& history) {
        // In history mode only the history array is drawn, so the spectral arrays are left out of
        // the key.
        if (historyMode)
        {
            writeKeyArray (key, history);
            return;
        }
        // The plot type goes first, so switching between curve and bars changes the key even if
        // the arrays happen to match.
        key.writeInt (curve.getPlotType());
        writeKeyArray (key, curve.getCurve());
        writeKeyArray (key, curve.getBars());
        writeKeyArray (key, results.getLowerCurve());
        writeKeyArray (key, results.getUpperCurve());
        writeKeyArray (key, results.getLowerBars());
        writeKeyArray (key, results.getUpperBars());
    };
    // Layout 2 leaves stream A out of the key and layout 1 leaves stream B out.
    if (layout != 2)
        writeStream (resultsA, curveA, historyA);
    if (layout != 1)
        writeStream (resultsB, curveB, historyB);
    return true;
}

} // namespace zanalysis

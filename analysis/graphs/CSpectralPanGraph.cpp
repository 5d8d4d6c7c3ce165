/*
 * Draws each stream's per-frequency pan through the bipolar spectral base, as band meters or as a
 * curve with a range fill, plus one legend meter per stream. Each draw mode (0 alone, 1 behind, 2
 * in front) picks a colour set from the stream style. In front, the range colour is a default
 * juce::Colour, which is transparent, so only the average shows over the other stream. The hover
 * readout maps a point to a frequency on the vertical axis and a pan on the horizontal one.
 */
#include "analysis/graphs/CSpectralPanGraph.h"

#include <cmath>

namespace zanalysis
{

// The four member pointers tell the base which snapshot fields hold the pan envelope, average,
// span and validity.
CSpectralPanGraph::CSpectralPanGraph()
    : CBipolarSpectralGraph (1, 1,
                             { &SAnalysisGraphSnapshot::spectralPanEnvelope, &SAnalysisGraphSnapshot::spectralPanAverage,
                               &SAnalysisGraphSnapshot::spectralPanSpan, &SAnalysisGraphSnapshot::spectralPanValid })
{
}

CSpectralPanGraph::~CSpectralPanGraph() = default;

void CSpectralPanGraph::panLabels (SGraphLabelList& labels)
{
    labels.clear();
    // Five marks across 0..1: the ends are named major marks, the quarters are unlabelled minor
    // marks, and the centre "0" is highlighted.
    const struct
    {
        float position;
        const char* text;
        bool major, minor, highlighted;
    } marks[] = {
        { 0.0f, "LEFT", true, false, false },
        { 0.25f, "", false, true, false },
        { 0.5f, "0", false, false, true },
        { 0.75f, "", false, true, false },
        { 1.0f, "RIGHT", true, false, false },
    };
    for (const auto& m : marks)
    {
        SGraphLabel label;
        label.position = m.position;
        label.isMajor = m.major;
        label.isMinor = m.minor;
        label.isHighlighted = m.highlighted;
        // Text is appended only for a non-empty string, so the quarter marks stay bare.
        label.appendText = *m.text != 0;
        label.text = m.text;
        labels.labels.add (label);
    }
}

void CSpectralPanGraph::getValueAxisLabelsA (SGraphLabelList& labels) { panLabels (labels); }
void CSpectralPanGraph::getValueAxisLabelsB (SGraphLabelList& labels) { panLabels (labels); }
void CSpectralPanGraph::drawPlotBackground (juce::Graphics& g) { fillBipolarPlotBackground (g); }
void CSpectralPanGraph::drawLegendBackground (juce::Graphics& g) { fillPlotBackground (g); }

void CSpectralPanGraph::drawStream (juce::Graphics& g, int drawMode, const SGraphStreamStyle& style,
                                    const SBipolarSpectralResults& results, const SBipolarSpectralCurve& curve)
{
    const juce::Colour none;
    if (curve.isBandMode())
    {
        const juce::Colour average = drawMode == 0   ? style.panAverageBar
                                     : drawMode == 1 ? style.panAverageBarBehind
                                                     : style.panAverageBarFront;
        const juce::Colour range = drawMode == 0 ? style.panRangeBar : drawMode == 1 ? style.panRangeBarBehind
                                                                                     : none;
        // Bands are always scaled to the fixed -1..1 range, while the curve uses the base's
        // valueRange.
        drawBandMeters (g, curve.getBars(), results.getLowerBars(), results.getUpperBars(), bandValueRange,
                        withAlphaFactor (average, averageOpacity), withAlphaFactor (range, rangeOpacity), false);
        return;
    }

    const juce::Colour average = drawMode == 0   ? style.panAverageLine
                                 : drawMode == 1 ? style.panAverageLineBehind
                                                 : style.panAverageLineFront;
    const juce::Colour range = drawMode == 0 ? style.panRangeFill : drawMode == 1 ? style.panRangeFillBehind
                                                                                  : none;
    drawBipolarCurve (g, curve.getCurve(), results.getLowerCurve(), results.getUpperCurve(), valueRange,
                      withAlphaFactor (average, averageOpacity), style.averageLineWidth,
                      withAlphaFactor (range, rangeOpacity), 0.0f);
}

void CSpectralPanGraph::drawStreamA (juce::Graphics& g, int drawMode) { drawStream (g, drawMode, streamAStyle, resultsA, curveA); }
void CSpectralPanGraph::drawStreamB (juce::Graphics& g, int drawMode) { drawStream (g, drawMode, streamBStyle, resultsB, curveB); }

void CSpectralPanGraph::drawLegend (juce::Graphics& g, int drawMode, const SGraphStreamStyle& style,
                                    const SPanCorrelationMeterValues& meter)
{
    const juce::Colour value = drawMode == 0   ? style.panAverageBar
                               : drawMode == 1 ? style.panAverageBarBehind
                                               : style.panAverageBarFront;
    const juce::Colour range = drawMode == 0 ? style.panRangeBar : drawMode == 1 ? style.panRangeBarBehind
                                                                                 : juce::Colour();
    drawLegendMeter (g, meter.pan, meter.panLow, meter.panHigh, valueRange, withAlphaFactor (value, averageOpacity),
                     withAlphaFactor (range, rangeOpacity), false);
}

void CSpectralPanGraph::drawLegendA (juce::Graphics& g, int drawMode) { drawLegend (g, drawMode, streamAStyle, meterA); }
void CSpectralPanGraph::drawLegendB (juce::Graphics& g, int drawMode) { drawLegend (g, drawMode, streamBStyle, meterB); }

juce::String CSpectralPanGraph::panText (double pan)
{
    // Truncation toward zero makes 0.999 "R99" and anything inside -0.01..0.01 "C".
    const int p = (int) (pan * 100.0);
    if (p < 0)
        return "L" + juce::String (-p);
    if (p > 0)
        return "R" + juce::String (p);
    return "C";
}

juce::String CSpectralPanGraph::describeHoverPoint (juce::Point<int> point, int w, int h, int& crosshairY)
{
    crosshairY = point.y;
    // The fraction of the height up from the bottom, since frequency rises up the plot.
    const double ff = 1.0 - (double) point.y / (double) h;
    // Pan is linear across w - 1 pixels, from low at x = 0 to high at the last column. With -1..1
    // and w = 201, x = 150 gives 1 - 0.25 * 2 = 0.5, so "R50".
    const double pan = valueRange.high - (1.0 - (double) point.x / (double) (w - 1)) * (valueRange.high - valueRange.low);

    if (const auto* bands = readoutBands())
    {
        const auto& bar = nearestBand (*bands, ff);
        // Matches the rotated layers, whose column 0 falls just below the plot.
        crosshairY = (int) (h * (1.0 - 0.5 * (bar.lowerPosition + bar.upperPosition))) + 1;
        // The band centre is rounded to whole hertz.
        return formatAxisValue (std::floor (bar.centre + 0.5), 2) + " Hz " + panText (pan);
    }

    // The pixel row's bottom and top edges both go in, so the text can cover the frequencies in
    // that row; empty means no range has arrived yet.
    const auto frequency = frequencyReadoutText (frequencyRange, ff, 1.0 - (double) (point.y + 1) / (double) h);
    return frequency.isEmpty() ? juce::String() : frequency + "  " + panText (pan);
}

void CSpectralPanGraph::drawHoverReadout (juce::Graphics& g, int, juce::Point<int> point, bool pointerInThisPlot,
                                          bool isSecondPlot)
{
    const auto clip = layerExtent (g);
    int crosshairY = point.y;
    // The crosshair keeps the pointer's x but takes the y the description snapped to.
    const auto text = describeHoverPoint (point, clip.getWidth(), clip.getHeight(), crosshairY);
    const juce::Point<int> at (point.x, crosshairY);
    drawReadout (g, at, text, pointerInThisPlot, isSecondPlot, true);
}

} // namespace zanalysis

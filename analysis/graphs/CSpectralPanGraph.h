#pragma once

#include "analysis/graphs/CBipolarSpectralGraph.h"

namespace zanalysis
{

// The stereo image: per frequency (up the vertical axis) where the sound sits between left and
// right (across), as an average with its range, with a legend meter below each plot.
class CSpectralPanGraph : public CBipolarSpectralGraph
{
public:
    CSpectralPanGraph();
    ~CSpectralPanGraph() override;

    void getValueAxisLabelsA (SGraphLabelList& labels) override;
    void getValueAxisLabelsB (SGraphLabelList& labels) override;
    void drawPlotBackground (juce::Graphics& g) override;
    void drawLegendBackground (juce::Graphics& g) override;
    void drawStreamA (juce::Graphics& g, int drawMode) override;
    void drawStreamB (juce::Graphics& g, int drawMode) override;
    void drawLegendA (juce::Graphics& g, int drawMode) override;
    void drawLegendB (juce::Graphics& g, int drawMode) override;
    void drawHoverReadout (juce::Graphics& g, int drawMode, juce::Point<int> point, bool pointerInThisPlot,
                           bool isSecondPlot) override;

    // The hover text for a point of a plot w x h and the y the crosshair snaps to (band centres);
    // in curve mode empty before a frequency range has arrived.
    juce::String describeHoverPoint (juce::Point<int> point, int w, int h, int& crosshairY);

    // "C" within a percent of the centre, else "L" or "R" and the whole percent: -0.23 -> "L23".
    static juce::String panText (double pan);

private:
    void panLabels (SGraphLabelList& labels);
    void drawStream (juce::Graphics& g, int drawMode, const SGraphStreamStyle& style, const SBipolarSpectralResults& results,
                     const SBipolarSpectralCurve& curve);
    void drawLegend (juce::Graphics& g, int drawMode, const SGraphStreamStyle& style, const SPanCorrelationMeterValues& meter);

    SValueRange bandValueRange { -1.0, 1.0 };
};

} // namespace zanalysis

#pragma once

#include "analysis/graphs/CBipolarSpectralGraph.h"

namespace zanalysis
{

// How well left and right agree (-1 opposite, +1 identical): per frequency as an average with
// its range, or as the broadband meter's history over time, with a legend meter beside each plot.
class CCorrelationGraph : public CBipolarSpectralGraph
{
public:
    CCorrelationGraph();
    ~CCorrelationGraph() override;

    // The history view hides the isolation overlays and the region dragger; the graph is laid
    // out again when the view changes.
    void setHistoryMode (bool on);
    bool isHistoryMode() const noexcept { return historyMode; }

    void getValueAxisLabelsA (SGraphLabelList& labels) override;
    void getValueAxisLabelsB (SGraphLabelList& labels) override;
    void getFrequencyAxisLabelsA (SGraphLabelList& labels) override;
    void getFrequencyAxisLabelsB (SGraphLabelList& labels) override;
    void drawPlotBackground (juce::Graphics& g) override;
    void drawLegendBackground (juce::Graphics& g) override;
    void drawStreamA (juce::Graphics& g, int drawMode) override;
    void drawStreamB (juce::Graphics& g, int drawMode) override;
    void drawLegendA (juce::Graphics& g, int drawMode) override;
    void drawLegendB (juce::Graphics& g, int drawMode) override;
    void drawHoverReadout (juce::Graphics& g, int drawMode, juce::Point<int> point, bool pointerInThisPlot,
                           bool isSecondPlot) override;

    // The hover text for a point of a plot w x h and the x the crosshair snaps to; empty in the
    // history view and, in curve mode, before a frequency range has arrived.
    juce::String describeHoverPoint (juce::Point<int> point, int w, int h, int& crosshairX);

    // Only the plots: the legend meters are drawn over the kept frame (they move with every
    // delivery, the spectral results about 15 times a second).
    bool writeFrameKey (juce::OutputStream& key) override;

protected:
    void takeMoreOf (int stream, const SAnalysisGraphSnapshot& snapshot) override;

private:
    void valueLabels (SGraphLabelList& labels);
    bool timeLabels (SGraphLabelList& labels);
    void drawStream (juce::Graphics& g, int drawMode, const SGraphStreamStyle& style, const SBipolarSpectralResults& results,
                     const SBipolarSpectralCurve& curve, const CArrayGeneric<SValueMinMax>& history);
    void drawLegend (juce::Graphics& g, int drawMode, const SGraphStreamStyle& style, const SPanCorrelationMeterValues& meter);

    bool historyMode = false;
    CArrayGeneric<SValueMinMax> historyA { SValueMinMax {}, 1, 1000 };
    CArrayGeneric<SValueMinMax> historyB { SValueMinMax {}, 1, 1000 };
    STimeInterval historyTimeRange;
};

} // namespace zanalysis

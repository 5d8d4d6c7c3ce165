#pragma once

#include "analysis/graphs/CAnalysisGraph.h"

namespace zanalysis
{

// The level spectrum of stream A, B or both: peak and average results, each a curve over the
// logarithmic frequency axis or a row of band bars, with the listening-filter overlays on top.
class CSpectrumAnalyserGraph : public CAnalysisGraph
{
public:
    CSpectrumAnalyserGraph();
    ~CSpectrumAnalyserGraph() override;

    // None of the setters repaints.
    void setCurveRange (double low, double high) { curveRange = { low, high }; }
    void setBandRange (double low, double high) { bandRange = { low, high }; }
    void setResultsShown (bool peak, bool average);

    void setStreamAData (const SAnalysisGraphSnapshot& snapshotA, const SAnalysisGraphSnapshot& snapshotB) override;
    void setStreamBData (const SAnalysisGraphSnapshot& snapshotB) override;
    void clearStreamAData() override;
    void clearStreamBData() override;
    void getValueAxisLabelsA (SGraphLabelList& labels) override;
    void getValueAxisLabelsB (SGraphLabelList& labels) override;
    void getFrequencyAxisLabelsA (SGraphLabelList& labels) override;
    void getFrequencyAxisLabelsB (SGraphLabelList& labels) override;
    void drawPlotBackground (juce::Graphics& g) override;
    void drawStreamA (juce::Graphics& g, int drawMode) override;
    void drawStreamB (juce::Graphics& g, int drawMode) override;
    void drawHoverReadout (juce::Graphics& g, int drawMode, juce::Point<int> point, bool pointerInThisPlot,
                           bool isSecondPlot) override;
    bool isStreamADrawnFirst() override;
    bool isStreamAInBands() override;
    bool hasStreamAData() override;
    // B's bars or curve by B's own mode, so that B alone still draws while A's mode differs.
    bool hasStreamBData() override;
    bool areStreamsComparable() override;
    bool writeFrameKey (juce::OutputStream& key) override;

    // The hover text for a point of a plot w x h, and the x the crosshair snaps to (band centres).
    // Empty before a frequency range has arrived in curve mode.
    juce::String describeHoverPoint (juce::Point<int> point, int w, int h, int& crosshairX);

    SValueRange getCurveRange() const noexcept { return curveRange; }
    SValueRange getBandRange() const noexcept { return bandRange; }
    SFrequencySpan getFrequencyRange() const noexcept { return frequencyRange; }
    bool isPeakShown() const noexcept { return showPeak; }
    bool isAverageShown() const noexcept { return showAverage; }

    bool showAverage = true;
    bool showPeak = true;

private:
    void takeStream (int stream, const SAnalysisGraphSnapshot& snapshot, SSpectrumResults& peak, SSpectrumResults& average);
    void valueLabels (SGraphLabelList& labels, const SSpectrumResults& average);
    void drawStream (juce::Graphics& g, int drawMode, const SGraphStreamStyle& style, const SSpectrumResults& peak,
                     const SSpectrumResults& average);
    static bool holdsData (const SSpectrumResults& average);

    SValueRange curveRange { -120.0, 0.0 };
    SValueRange bandRange { -60.0, 24.0 };
    SFrequencySpan frequencyRange;
    SSpectrumResults peakResultsA, averageResultsA, peakResultsB, averageResultsB;
};

} // namespace zanalysis

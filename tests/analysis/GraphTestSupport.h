/*
 * A test double for CAnalysisGraph. Its stream-data, label and drawing overrides do nothing, and
 * its three stream queries return public flags that a test can set. Using declarations make the
 * base's drawers and readout helpers public, so tests can call them directly on a graph that owns
 * no data. style() and styleA() expose the base's style records, so tests can build expected
 * colours from them.
 */
#pragma once

#include "analysis/graphs/CAnalysisGraph.h"

// A graph with no data of its own, for tests that call the base's painting and drawers.
struct StubAnalysisGraph : zanalysis::CAnalysisGraph
{
    using zanalysis::CAnalysisGraph::CAnalysisGraph;

    void setStreamAData (const zanalysis::SAnalysisGraphSnapshot&, const zanalysis::SAnalysisGraphSnapshot&) override {}
    void setStreamBData (const zanalysis::SAnalysisGraphSnapshot&) override {}
    void clearStreamAData() override {}
    void clearStreamBData() override {}
    void getValueAxisLabelsA (zanalysis::SGraphLabelList&) override {}
    void getValueAxisLabelsB (zanalysis::SGraphLabelList&) override {}
    void getFrequencyAxisLabelsA (zanalysis::SGraphLabelList&) override {}
    void getFrequencyAxisLabelsB (zanalysis::SGraphLabelList&) override {}
    void drawPlotBackground (juce::Graphics&) override {}
    void drawStreamA (juce::Graphics&, int) override {}
    void drawStreamB (juce::Graphics&, int) override {}
    // These three overrides are the only ones that return values of their own. They answer from
    // hasA, hasB and comparable, so a test chooses what the base sees.
    bool hasStreamAData() override { return hasA; }
    bool hasStreamBData() override { return hasB; }
    bool areStreamsComparable() override { return comparable; }

    // The drawers and readout parts, for tests that call them directly.
    using zanalysis::CAnalysisGraph::drawBandMeters;
    using zanalysis::CAnalysisGraph::drawBars;
    using zanalysis::CAnalysisGraph::drawBipolarCurve;
    using zanalysis::CAnalysisGraph::drawCrosshair;
    using zanalysis::CAnalysisGraph::drawCurve;
    using zanalysis::CAnalysisGraph::drawHistoryAboveTarget;
    using zanalysis::CAnalysisGraph::drawHistoryColumns;
    using zanalysis::CAnalysisGraph::drawLegendMeter;
    using zanalysis::CAnalysisGraph::drawRangeBand;
    using zanalysis::CAnalysisGraph::drawRangeBandWithColumns;
    using zanalysis::CAnalysisGraph::drawSilenceShading;
    using zanalysis::CAnalysisGraph::drawTargetLine;
    using zanalysis::CAnalysisGraph::hoverReadoutEnabled;
    using zanalysis::CAnalysisGraph::restartFade;
    const zanalysis::SGraphStyle& style() const { return graphStyle; }
    const zanalysis::SGraphStreamStyle& styleA() const { return streamAStyle; }

    // All three are true by default, so a new stub reports both streams present and comparable.
    bool hasA = true, hasB = true, comparable = true;
};

/*
 * Hosts the loudness history graph, sizing it to fill its own area over a black fill, and passes
 * settings and stream data on to it. The three trace flags are kept here, and all three are pushed
 * together whenever one changes.
 */
#include "ui/meters/LoudnessDisplay.h"

namespace korvix
{

// Starts with every trace shown, graph layout 4 (the layout that display mode 2 maps to) and a
// dynamics range of 0 to 21.
LoudnessDisplay::LoudnessDisplay()
{
    graph.setOpaque (true);
    copyTraceFlags();
    graph.setLayout (4);
    graph.setDynamicsRange ({ 0.0, 21.0 });
    addAndMakeVisible (graph);
    setOpaque (true);
}

void LoudnessDisplay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF000000));
}

void LoudnessDisplay::resized()
{
    graph.setBounds (0, 0, getWidth(), getHeight());
}

void LoudnessDisplay::copyTraceFlags()
{
    // The graph takes the flags in the order momentary, short term, integrated, which is not the
    // order of the setters.
    graph.setTracesShown (momentaryShown, shortTermShown, integratedShown);
}

void LoudnessDisplay::setShowIntegrated (bool shown)
{
    integratedShown = shown;
    copyTraceFlags();
}

void LoudnessDisplay::setShowShortTerm (bool shown)
{
    shortTermShown = shown;
    copyTraceFlags();
}

void LoudnessDisplay::setShowMomentary (bool shown)
{
    momentaryShown = shown;
    copyTraceFlags();
}

void LoudnessDisplay::setDynamicsMode (bool on)
{
    dynamicsMode = on;
    graph.dynamicsView = on;
    graph.legendVisible = on;
    // The legend and its size apply only in dynamics mode, and the legend frame only outside it.
    // updateLayout runs after all four are set.
    graph.legendSize = on ? zanalysis::CLoudnessHistoryGraph::dynamicsLegendSize : 0;
    graph.legendFrameVisible = ! on;
    graph.updateLayout();
}

void LoudnessDisplay::setTargetLabels (const juce::StringArray& names, const juce::Array<int>& values)
{
    auto namesCopy = names;
    auto valuesCopy = values;
    graph.setValueLabels (namesCopy, valuesCopy);
}

void LoudnessDisplay::setStreamLayout (int displayMode)
{
    // Mode 2 gives layout 4 and mode 3 gives layout 3; a mode of 5 or -1 changes nothing.
    static constexpr int layouts[] = { 1, 2, 4, 3 };
    if (displayMode >= 0 && displayMode < 4)
        graph.setLayout (layouts[displayMode]);
}

void LoudnessDisplay::setStreamData (int stream, const zanalysis::SAnalysisGraphSnapshot& snapshot)
{
    if (stream == 0)
        graph.setStreamAData (snapshot, snapshot);
    else if (stream == 1)
        graph.setStreamBData (snapshot);
}

} // namespace korvix

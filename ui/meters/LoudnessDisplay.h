#pragma once

#include "analysis/graphs/CLoudnessHistoryGraph.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// The component of the loudness history graph on the loudness and dynamics pages: passes the
// page's settings and the engines' snapshots on to the graph.
class LoudnessDisplay : public juce::Component
{
public:
    LoudnessDisplay();

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getFrequencyAxisLength() const { return graph.getFrequencyAxisLength(); }

    void setShowIntegrated (bool shown);
    void setShowShortTerm (bool shown);
    void setShowMomentary (bool shown);
    void setTargetLoudness (float lufs) { graph.setTargetLoudness (lufs); }
    void setAutoScale (bool on) { graph.setAutoScale (on); }
    // The dynamics view with its legend strip, or the loudness view without one.
    void setDynamicsMode (bool on);
    void setTargetLabels (const juce::StringArray& names, const juce::Array<int>& values);
    void setGraphFont (const juce::Font& font) { graph.setGraphFont (font); }
    // Stream 0 (A selected) draws A in front of B in the overlaid layout.
    void setSelectedStream (int stream) { graph.setDrawOrderSwapped (stream == 0); }
    // Display modes 0..3 give graph layouts 1, 2, 4, 3; other values leave the graph alone.
    void setStreamLayout (int displayMode);
    // Stream 0 gives A's data, 1 B's; other values are ignored.
    void setStreamData (int stream, const zanalysis::SAnalysisGraphSnapshot& snapshot);
    void restartFade() { graph.restartFade(); }

    bool isDynamicsMode() const noexcept { return dynamicsMode; }
    zanalysis::CLoudnessHistoryGraph& getGraph() noexcept { return graph; }

private:
    void copyTraceFlags();

    zanalysis::CLoudnessHistoryGraph graph;
    bool dynamicsMode = false;
    bool integratedShown = true, shortTermShown = true, momentaryShown = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessDisplay)
};

} // namespace korvix

#pragma once

#include "ui/meters/IsolationBandSettings.h"
#include "ui/meters/IsolationFilterBindings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// What the three analysis displays share: one graph over the whole display, shown overlaid
// (layout 4) with its isolation overlays editable between 10 and 22050 Hz and all bands passing,
// and the overlay gestures written into the listening filter.
template <typename Graph>
class AnalysisDisplay : public juce::Component, public zanalysis::CAnalysisGraph::Listener
{
public:
    explicit AnalysisDisplay (ParameterDelegate* delegate) : filterBindings (delegate)
    {
        graph.setOpaque (true);
        graph.setLayout (4);
        graph.setIsolationBands (10.0f, 22050.0f, true, true, true);
        graph.enableIsolationEditing();
        graph.setIsolationRange (10.0f, 22050.0f);
        graph.addListener (this);
        addAndMakeVisible (graph);
        setOpaque (true);
    }

    void setIsolationBands (const IsolationBandSettings& settings)
    {
        graph.setIsolationBands (settings.getLow(), settings.getHigh(), settings.isLowBandOn(), settings.isInsideBandOn(),
                                 settings.isHighBandOn());
    }

    // The monitored stream (0 A) is drawn first in the overlaid layout's order rule.
    void setSelectedStream (int abSwitch) { graph.setDrawOrderSwapped (abSwitch == 0); }
    void flash() { graph.restartFade(); }
    int getFrequencyAxisLength() const { return graph.getFrequencyAxisLength(); }
    // 0 "Filter Mode", 1 "Filter Low Freq", 2 "Filter High Freq".
    void bindParameter (int which, const ParameterAddress& address) { filterBindings.bind (which, address); }

    Graph& getGraph() noexcept { return graph; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void resized() override { graph.setBounds (getLocalBounds()); }

    void isolationRegionChanged (zanalysis::CAnalysisGraph*, float low, float high) override { filterBindings.writeRegion (low, high); }
    void isolationBandClicked (zanalysis::CAnalysisGraph*, int band) override { filterBindings.writeBandClick (band); }

protected:
    // Choices 0, 1, 2, 3 lay the graph out as 1 (A), 2 (B), 4 (overlaid), 3 (split); false for others.
    bool applyStreamLayout (int choice)
    {
        static constexpr int layoutForChoice[] = { 1, 2, 4, 3 };
        if (choice < 0 || choice > 3)
            return false;
        graph.layout = layoutForChoice[choice];
        graph.updateLayout();
        return true;
    }

    Graph graph;

private:
    IsolationFilterBindings filterBindings;
};

} // namespace korvix

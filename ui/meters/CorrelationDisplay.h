#pragma once

#include "analysis/graphs/CCorrelationGraph.h"
#include "ui/meters/AnalysisDisplay.h"

namespace korvix
{

// The correlation page's drawing area: the correlation graph, its range and average switches and
// its history view, with a message while the frequency view has nothing to show.
class CorrelationDisplay : public AnalysisDisplay<zanalysis::CCorrelationGraph>
{
public:
    explicit CorrelationDisplay (ParameterDelegate* delegate);

    void setShowRange (bool on);
    void setShowAverage (bool on);
    // The history view draws at full opacity; back in the frequency view the show flags hold again.
    void setHistoryMode (bool on);
    void updateMessage();
    // 0, 1, 2, 3: A only, B only, overlaid, split; other choices do nothing. Never repaints.
    void setStreamLayout (int choice) { applyStreamLayout (choice); }

private:
    void applyOpacities();

    bool showRange = true;
    bool showAverage = true;
    bool historyMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorrelationDisplay)
};

} // namespace korvix

/*
 * Keeps the correlation graph in step with three flags: each setter stores its flag, then
 * reapplies the range and average opacities and the prompt, so the graph matches the latest
 * combination whatever order the setters are called in.
 */
#include "ui/meters/CorrelationDisplay.h"

namespace korvix
{

CorrelationDisplay::CorrelationDisplay (ParameterDelegate* delegate) : AnalysisDisplay (delegate)
{
    graph.setHistoryMode (false);
}

void CorrelationDisplay::applyOpacities()
{
    if (historyMode)
        graph.setOpacities (1.0f, 1.0f);
    else
        graph.setOpacities (showRange ? 1.0f : 0.0f, showAverage ? 1.0f : 0.0f);
}

void CorrelationDisplay::setShowRange (bool on)
{
    showRange = on;
    applyOpacities();
    updateMessage();
}

void CorrelationDisplay::setShowAverage (bool on)
{
    showAverage = on;
    applyOpacities();
    updateMessage();
}

void CorrelationDisplay::setHistoryMode (bool on)
{
    historyMode = on;
    graph.setHistoryMode (on);
    applyOpacities();
    updateMessage();
}

void CorrelationDisplay::updateMessage()
{
    // The prompt shows only in the frequency view with both range and average off, when nothing
    // would be drawn.
    if (historyMode || showRange || showAverage)
        graph.setMessageVisible (false);
    else
    {
        graph.setMessageText ("Please select Range or Average to enable visuals!");
        graph.setMessageVisible (true);
    }
}

} // namespace korvix

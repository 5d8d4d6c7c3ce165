/*
 * Keeps the graph's range and average layers in step with the two switches: each setter stores its
 * own switch, passes both current states to the graph as full or zero opacity, and shows a prompt
 * while both are off.
 */
#include "ui/meters/SpectralPan.h"

namespace korvix
{

SpectralPan::SpectralPan (ParameterDelegate* delegate) : AnalysisDisplay (delegate)
{
}

void SpectralPan::setShowRange (bool on)
{
    showRange = on;
    graph.setOpacities (on ? 1.0f : 0.0f, showAverage ? 1.0f : 0.0f);
    updateMessage();
}

void SpectralPan::setShowAverage (bool on)
{
    showAverage = on;
    graph.setOpacities (showRange ? 1.0f : 0.0f, on ? 1.0f : 0.0f);
    updateMessage();
}

void SpectralPan::updateMessage()
{
    if (showRange || showAverage)
        graph.setMessageVisible (false);
    else
    {
        graph.setMessageVisible (true);
        graph.setMessageText ("Please select Range or Average to enable visuals!");
    }
}

} // namespace korvix

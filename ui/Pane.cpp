/*
 * Holds an optional fill colour; painting fills the whole component only once a colour is set.
 */
#include "ui/Pane.h"

namespace korvix
{

Pane::Pane (juce::Colour fill) : fillColour (fill) {}

void Pane::setColour (juce::Colour fill)
{
    fillColour = fill;
    repaint();
}

void Pane::paint (juce::Graphics& g)
{
    if (fillColour)
        g.fillAll (*fillColour);
}

} // namespace korvix

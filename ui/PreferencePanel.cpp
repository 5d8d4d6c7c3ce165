#include "ui/PreferencePanel.h"

namespace korvix
{

void PreferencePanel::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    repaint();
}

void PreferencePanel::setFont (const juce::Font& newFont)
{
    font = newFont;
    repaint();
}

void PreferencePanel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (outlineColour));
    // The line's centre half a pixel in, so the whole 1 px line falls inside the panel.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), (float) cornerSize, 1.0f);
    g.setFont (font);
    g.drawText (title, juce::Rectangle<int> (0, 0, getWidth(), titleHeight), juce::Justification::centred, true);
}

} // namespace korvix

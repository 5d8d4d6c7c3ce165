#include "ui/waveform/PlaylistGrid.h"

namespace korvix
{

PlaylistGrid::PlaylistGrid()
{
    setInterceptsMouseClicks (false, false);
}

void PlaylistGrid::setGridSize (int newRows, int newColumns)
{
    rows = newRows;
    columns = newColumns;
    cellCount = rows * columns;
    repaint();
}

void PlaylistGrid::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // Half-pixel origin: a one-pixel line lands on pixel centres.
    const juce::Rectangle<float> frame (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0));

    if (fillBackground)
    {
        g.setColour (juce::Colour (backgroundColour));
        g.fillRoundedRectangle (frame, cornerSize);
    }

    g.setColour (juce::Colour (outlineColour));
    g.drawRoundedRectangle (frame, cornerSize, 1.0f);

    // Without a whole cell in both directions there is nothing to divide.
    if (rows < 1 || columns < 1)
        return;

    const int rowHeight = h / rows, columnWidth = w / columns;
    for (int k = 1; k < rows; ++k)
        g.drawRect (juce::Rectangle<float> (0.0f, (float) (k * rowHeight), (float) w, 1.0f), 1.0f);
    for (int k = 1; k < columns; ++k)
        g.drawRect (juce::Rectangle<float> ((float) (k * columnWidth), 0.0f, 1.0f, (float) h), 1.0f);
}

} // namespace korvix

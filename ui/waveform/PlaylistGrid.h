#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// A passive frame: an optional rounded background, a rounded outline and one-pixel lines that
// divide it into equal cells. It holds no children and takes no clicks; the controls it frames
// are its siblings, placed over its cells by the owner.
class PlaylistGrid : public juce::Component, public juce::SettableTooltipClient
{
public:
    PlaylistGrid();
    ~PlaylistGrid() override = default;

    // Rows divide the height, columns the width.
    void setGridSize (int rows, int columns);

    void paint (juce::Graphics&) override;

    int cellCount = 1;
    int rows = 1;
    int columns = 1;
    bool fillBackground = false;
    float cornerSize = 3.0f;
    juce::uint32 outlineColour = 0x80000000;
    juce::uint32 backgroundColour = 0xFF25252B;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistGrid)
};

} // namespace korvix

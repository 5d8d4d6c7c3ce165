#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zanalysis
{

// Fonts and rectangles of the dynamics legend block: a large value with its decimals and lines
// of text below it. Built once, at the first legend drawing.
struct SDynamicsLegendLayout
{
    // blockWidth x blockHeight at (margin, 0), inset by inset; the text font is sized so that
    // longestName fills the text width. An empty name keeps the text font at height 50.
    SDynamicsLegendLayout (float blockWidth, float blockHeight, float margin, float inset, int lines,
                           const juce::String& longestName, const juce::Font& font);

    juce::Font valueFont, decimalsFont, textFont;
    juce::Rectangle<float> block;
    juce::Rectangle<int> valueArea;
    float valueOffset = 0.0f;
    juce::Rectangle<int> textArea;
    float lineSpacing = 0.0f;
};

} // namespace zanalysis

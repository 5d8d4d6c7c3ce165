#pragma once

#include <juce_graphics/juce_graphics.h>

// The division of a graph into plots, axis strips and legend strips, apart from the component so
// that it can be checked as plain arithmetic.

namespace zanalysis
{

struct SGraphLayoutSettings
{
    int width = 0;
    int height = 0;
    int margin = 5;
    int rightStripWidth = 22;
    int bottomStripHeight = 30;
    int legendSize = 0;
    bool legendVisible = false;
    int legendPosition = 0; // 0: legends right, split plots stacked; 1: legends below, plots side by side
    int layout = 1;         // 1 A alone, 2 B alone, 3 split, 4 overlaid
    bool draggerVertical = false;
};

struct SGraphAreas
{
    juce::Rectangle<int> plotA, plotB;
    juce::Rectangle<int> bottomStripA, bottomStripB;
    juce::Rectangle<int> rightStripA, rightStripB;
    juce::Rectangle<int> legendStripA, legendStripB;

    // Where the isolation overlays and the region dragger go.
    bool secondOverlayShown = false;
    juce::Rectangle<int> draggerBounds;
};

// Recomputes the areas the layout uses and leaves the others as they were; a layout outside 1..4
// changes nothing and answers false. Sizes too small for the margins and strips give empty or
// negative rectangles, unclamped.
bool updateGraphAreas (SGraphAreas& areas, const SGraphLayoutSettings& settings);

} // namespace zanalysis

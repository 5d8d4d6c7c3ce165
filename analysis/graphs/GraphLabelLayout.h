#pragma once

#include "analysis/graphs/GraphLabels.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Where the axis labels of a strip go and which of them are drawn, apart from the drawing so that
// the thinning and overlap rules can be checked on their own.

namespace zanalysis
{

// The text a label shows: its value with the list's unit (a duration in a time list when
// asDuration), then its own text when it appends one.
juce::String graphLabelText (const SGraphLabelList& list, const SGraphLabel& label, bool asDuration);

struct SPlacedGraphLabel
{
    int index = 0; // in the list
    juce::String text;
    float left = 0.0f;  // bottom strips: from the strip's left edge
    float width = 0.0f; // bottom strips: the text's width
    float axisX = 0.0f; // bottom strips: the label's place along the strip
    int top = 0;        // right strips: from the strip's top edge
    int row = 0;        // bottom strips in two rows: 0 or 1
    bool priority = false;
};

// Value labels of a right strip h px high, listed from the bottom up: a label whose text box
// (fh high) would overlap the one drawn before it is skipped, and so is one that a priority label
// listed next would overlap, so that the priority label shows.
void placeRightStripLabels (const SGraphLabelList& list, int stripHeight, int margin, float fh,
                            std::vector<SPlacedGraphLabel>& placed);

// Bottom strip w px wide, one row: every s-th label with the smallest s that leaves 8 px between
// the texts; a text that would pass the right edge is moved back inside.
void placeBottomStripLabelsInOneRow (const SGraphLabelList& list, int stripWidth, const juce::Font& font,
                                     std::vector<SPlacedGraphLabel>& placed);

// Bottom strip in two rows: labels alternate between the rows, and one that does not start 8 px
// after the last text of its row is dropped (the next label tries the same row).
void placeBottomStripLabelsInTwoRows (const SGraphLabelList& list, int stripWidth, const juce::Font& font,
                                      std::vector<SPlacedGraphLabel>& placed);

} // namespace zanalysis

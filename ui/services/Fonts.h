#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string_view>

namespace korvix
{

// The editor's fonts: copies of the four base fonts at the heights the panes use. Each call
// hands out a new font sharing its base font's typeface.
namespace Fonts
{
juce::Font getRegular13();
juce::Font getRegular16();
juce::Font getRegular18();
juce::Font getRegular20();
juce::Font getRegular30();
juce::Font getMedium11();
juce::Font getMono18();
juce::Font getMono25();
// Italic 12 (its own style kept) or Regular 15, plain.
juce::Font getItalicOrRegular (bool italic);
// The Regular face at height 13, plain, installed on the label.
void applyLabelFont (juce::Label& label);
}

// Whether the text holds a character beyond what the embedded typefaces are relied on to draw:
// anything from U+024F on, except general punctuation, super- and subscripts and currency
// symbols (U+2000..U+20CF). A sequence cut short at the end of the text is read no further.
bool textNeedsSystemFont (std::string_view utf8);
bool textNeedsSystemFont (const juce::String& text);
bool textNeedsSystemFont (const char* utf8);

// One line in the platform's default sans-serif face, never wrapped or squeezed: a text wider
// than the area (by more than 1 px) is cut at the area's right edge less the width of "…",
// which follows it.
void drawTextWithSystemFont (juce::Graphics& g, const juce::String& text, float fontHeight, juce::Colour colour,
                             juce::Justification justification, juce::Rectangle<float> area);

} // namespace korvix

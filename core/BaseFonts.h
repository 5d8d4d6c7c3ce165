#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvix
{

// The editor's four base fonts, each of the framework's default height (14) and its face's own
// style. Built on first use: typefaces made by the static initialisers of a library that hosts
// load and unload are a crash risk.
juce::Font regularBaseFont();
juce::Font italicBaseFont();
juce::Font mediumBaseFont();
juce::Font monospacedBaseFont();

} // namespace korvix

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// The editor's look: the framework's drawing with the editor's colours, which the root sets.
class Korvidan_DefaultLookAndFeel : public juce::LookAndFeel_V4
{
};

} // namespace korvix

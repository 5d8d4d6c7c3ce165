#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// The credits panel over the preset pane's left column; a click hides it.
class Credits : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Major, minor and revision of the plug-in's version, joined by ".".
    static juce::String getVersionText();
};

} // namespace korvix

#pragma once

#include "ui/widgets/ToggleButton.h"

namespace korvix
{

// The playback pane's "PDC" button: a press runs onClick at once and nothing else, so it never
// toggles and tells no button listener; its lit state only shows the parameter it is bound to.
class PdcControllerButton : public ToggleButton
{
public:
    using ToggleButton::ToggleButton;

    void mouseDown (const juce::MouseEvent&) override
    {
        if (onClick)
            onClick();
    }

    void mouseUp (const juce::MouseEvent&) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PdcControllerButton)
};

} // namespace korvix

#pragma once

#include "ui/widgets/BoundButton.h"

#include <memory>

namespace korvix
{

// The filter pane's lock switch: a frame of two brackets with a chain link between them, faded
// while off.
class FilterLockButton : public BoundButton<juce::ToggleButton>
{
public:
    explicit FilterLockButton (ParameterDelegate* delegate);

    // The area the link is drawn into: inside the brackets, empty for a narrow button.
    juce::Rectangle<float> getLinkArea() const;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    std::unique_ptr<juce::Drawable> framePicture, linkPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterLockButton)
};

} // namespace korvix

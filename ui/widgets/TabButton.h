#pragma once

#include "ui/widgets/BoundButton.h"

#include <memory>

namespace korvix
{

// A page tab: a toggle button showing a vector drawing, fully opaque while on and faded while off.
class TabButton : public BoundButton<juce::ToggleButton>
{
public:
    explicit TabButton (ParameterDelegate* delegate);

    // Replaces the drawing with one built from the SVG document (none when it yields nothing).
    void setIcon (const juce::XmlElement* svg);

    // The icon area's size, and its offset from the centred position; empty: the whole button.
    juce::Rectangle<float> iconBounds;

    // Where the drawing goes in the button.
    juce::Rectangle<float> getIconArea() const;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    std::unique_ptr<juce::Drawable> icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabButton)
};

} // namespace korvix

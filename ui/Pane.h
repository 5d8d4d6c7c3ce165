#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace korvix
{

// A background or container for a pane's widgets, filled with its colour when it has one and
// transparent otherwise.
class Pane : public juce::Component
{
public:
    Pane() = default;
    explicit Pane (juce::Colour fill);

    using juce::Component::setColour;
    void setColour (juce::Colour fill);

    void paint (juce::Graphics& g) override;

private:
    std::optional<juce::Colour> fillColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pane)
};

} // namespace korvix

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace korvix
{

// A plain container for a pane's widgets, filled with its colour when it has one.
class Pane : public juce::Component
{
public:
    Pane() = default;
    explicit Pane (juce::Colour fill) : fillColour (fill) {}

    void paint (juce::Graphics& g) override
    {
        if (fillColour)
            g.fillAll (*fillColour);
    }

private:
    std::optional<juce::Colour> fillColour;
};

} // namespace korvix

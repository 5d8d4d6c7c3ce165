#pragma once

#include "ui/widgets/BoundButton.h"

namespace korvix
{

// A push button showing one vector icon over the translucent button body; the icon is lit in the
// on-colour while the button is held down. Clicking does not toggle it.
class SVGButton : public BoundButton<juce::Button>
{
public:
    explicit SVGButton (ParameterDelegate* delegate);

    // Keeps the outlines of both documents; only the second is drawn, and only while both exist.
    void setSVGIcons (const juce::XmlElement* first, const juce::XmlElement* second);

    // The area the icon is fitted into; empty: its own coordinates.
    juce::Rectangle<float> iconBounds;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Path firstIcon, secondIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SVGButton)
};

} // namespace korvix

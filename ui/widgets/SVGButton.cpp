/*
 * Paints the shared button body, then the second icon fitted into iconBounds. While the button is
 * held down, the icon drops 1 px, gets a glow in the toggle text colour and is filled in the
 * on-colour.
 */
#include "ui/widgets/SVGButton.h"

#include "ui/services/LookAndFeels.h"

namespace korvix
{

SVGButton::SVGButton (ParameterDelegate* delegate) : BoundButton (delegate, "SVG Button")
{
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (Palette::onColour));
}

void SVGButton::setSVGIcons (const juce::XmlElement* first, const juce::XmlElement* second)
{
    firstIcon = outlineOfSvg (first);
    secondIcon = outlineOfSvg (second);
    repaint();
}

void SVGButton::paintButton (juce::Graphics& g, bool, bool down)
{
    drawButtonShape (g, getLocalBounds(), down, getConnectedEdgeFlags(), false, false);

    // Both outlines must exist, even though only the second one is drawn.
    if (firstIcon.isEmpty() || secondIcon.isEmpty())
        return;

    auto icon = fitIconInto (secondIcon, iconBounds);
    if (down)
    {
        icon.applyTransform (juce::AffineTransform::translation (0.0f, 1.0f));
        drawLitGlow (g, icon, findColour (juce::ToggleButton::textColourId));
    }

    g.setColour (down ? findColour (juce::TextButton::buttonOnColourId) : juce::Colour (Palette::text));
    g.fillPath (icon);
}

} // namespace korvix

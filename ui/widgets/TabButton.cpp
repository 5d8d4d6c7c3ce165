/*
 * Draws an optional SVG drawing, stretched into an area centred in the button: fully opaque while
 * toggled on, at 0.45 opacity while off.
 */
#include "ui/widgets/TabButton.h"

namespace korvix
{

TabButton::TabButton (ParameterDelegate* delegate) : BoundButton (delegate, "Tab Button") {}

void TabButton::setIcon (const juce::XmlElement* svg)
{
    icon = svg != nullptr ? juce::Drawable::createFromSVG (*svg) : nullptr;
    repaint();
}

juce::Rectangle<float> TabButton::getIconArea() const
{
    if (iconBounds.getWidth() <= 0.0f || iconBounds.getHeight() <= 0.0f)
        return getLocalBounds().toFloat();

    // Centres the size in the button, then adds the x/y offset: a 40x30 button with bounds (2, 0,
    // 20, 10) gives (12, 10, 20, 10).
    return { (float) getWidth() / 2.0f - iconBounds.getWidth() / 2.0f + iconBounds.getX(),
             (float) getHeight() / 2.0f - iconBounds.getHeight() / 2.0f + iconBounds.getY(), iconBounds.getWidth(),
             iconBounds.getHeight() };
}

void TabButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (icon != nullptr)
        icon->drawWithin (g, getIconArea(), juce::RectanglePlacement::stretchToFit, getToggleState() ? 1.0f : 0.45f);
}

} // namespace korvix

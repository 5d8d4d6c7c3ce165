/*
 * Draws a bound lock button from two SVG icons: the frame stretched over the whole bounds and the
 * link centred in an inset area. Both are drawn at full opacity when on and half when off. Clicks
 * and the toggle state come from BoundButton.
 */
#include "ui/widgets/FilterLockButton.h"

#include "ui/services/Icons.h"

namespace korvix
{

namespace
{
std::unique_ptr<juce::Drawable> lockPicture (Icon icon)
{
    // A failed parse yields no picture, and paintButton then draws nothing.
    const auto svg = juce::parseXML (getIconSvg (icon));
    return svg != nullptr ? juce::Drawable::createFromSVG (*svg) : nullptr;
}
}

FilterLockButton::FilterLockButton (ParameterDelegate* delegate)
    : BoundButton (delegate, "Filter Lock Button"),
      framePicture (lockPicture (Icon::lockFrame)),
      linkPicture (lockPicture (Icon::lockLink))
{
}

juce::Rectangle<float> FilterLockButton::getLinkArea() const
{
    // Insets 21 pixels left and right and 10 top and bottom: 100 × 40 gives 58 × 20 at (21, 10).
    // Too small a button gives an empty area, and no link is drawn.
    return { 21.0f, 10.0f, (float) juce::jmax (getWidth() - 42, 0), (float) juce::jmax (getHeight() - 20, 0) };
}

void FilterLockButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (framePicture == nullptr || linkPicture == nullptr)
        return;

    const float opacity = getToggleState() ? 1.0f : 0.5f;
    framePicture->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, opacity);

    const auto linkArea = getLinkArea();
    if (! linkArea.isEmpty())
        linkPicture->drawWithin (g, linkArea,
                                 juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination),
                                 opacity);
}

} // namespace korvix

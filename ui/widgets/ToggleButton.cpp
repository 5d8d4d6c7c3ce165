/*
 * Binds a toggle button to an on/off parameter in both directions. parameterChanged mirrors the
 * value without notification, and buttonClicked, reached as the button's own listener, writes the
 * flipped state as 1 or 0. Painting layers the look-and-feel body, when drawBody is set, under an
 * optional pair of icons chosen by the toggle state. configureToggleButton styles a new button and
 * then hands it to a ButtonGroup.
 */
#include "ui/widgets/ToggleButton.h"

#include "ui/services/ImageTable.h"
#include "ui/widgets/ButtonGroup.h"

namespace korvix
{

ToggleButton::ToggleButton (ParameterDelegate* delegate, const juce::String& text)
    : juce::ToggleButton (text), binding (delegate)
{
    // Registered before any pane's listener; the framework calls listeners last-added first.
    addListener (this);
    // Clicked, it keeps no keys: Return would switch it again unseen (the editor draws no focus).
    setWantsKeyboardFocus (false);
    // A member look-and-feel, detached in the destructor before the member is destroyed.
    setLookAndFeel (&look);
    setColour (juce::ToggleButton::textColourId, juce::Colour (Palette::onColour));
    setColour (juce::ToggleButton::tickColourId, juce::Colour (Palette::text));
    binding.setListener (this);
}

ToggleButton::~ToggleButton()
{
    setLookAndFeel (nullptr);
    binding.unbind();
}

void ToggleButton::setParameter (ParameterAddress address)
{
    binding.bind (address);
}

void ToggleButton::setImage (juce::Image image, bool resizeToImage)
{
    if (resizeToImage && image.isValid())
    {
        const bool twice = isHighResolutionImage (image);
        // The height is split between the two states: a 100x80 strip gives a 100x40 button, or
        // 50x20 for a high-resolution strip.
        setSize (image.getWidth() / (twice ? 2 : 1), image.getHeight() / (twice ? 4 : 2));
    }
    look.setImage (std::move (image));
    // Reattached if an owner has set another look-and-feel, so that the strip is drawn.
    if (&getLookAndFeel() != &look)
        setLookAndFeel (&look);
    repaint();
}

void ToggleButton::setSVGIcons (const juce::XmlElement* offSvg, const juce::XmlElement* onSvg)
{
    offIcon = outlineOfSvg (offSvg);
    onIcon = outlineOfSvg (onSvg);
    repaint();
}

void ToggleButton::parameterChanged (ParameterAddress, double value)
{
    setToggleState (value != 0.0, juce::dontSendNotification);
}

void ToggleButton::buttonClicked (juce::Button* button)
{
    // The framework has flipped the state already; the button itself is not called back.
    if (binding.isBound())
        binding.setValue (button->getToggleState() ? 1.0 : 0.0, 0);
}

void ToggleButton::mouseDown (const juce::MouseEvent& e)
{
    // The button flag, not the platform's pop-up gesture: Ctrl+click stays a left click.
    if (rightClickHandler && e.mods.isRightButtonDown() && rightClickHandler (e))
        return;
    // Reached when there is no handler, the right button is not down, or the handler declines, so
    // the press is handled as a normal click.
    juce::ToggleButton::mouseDown (e);
}

void ToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // With drawBody off, only the icons are drawn.
    if (drawBody)
        getLookAndFeel().drawToggleButton (g, *this, highlighted, down);

    // Both outlines must be present; if one document fails to give an outline, neither icon is
    // drawn.
    if (offIcon.isEmpty() || onIcon.isEmpty())
        return;

    const bool on = getToggleState();
    auto icon = fitIconInto (on ? onIcon : offIcon, iconBounds);

    const auto onColour = findColour (juce::ToggleButton::textColourId);
    if (on)
    {
        // The on icon moves down 1 px before the glow and fill.
        icon.applyTransform (juce::AffineTransform::translation (0.0f, 1.0f));
        drawLitGlow (g, icon, onColour);
    }

    g.setColour (on ? onColour : findColour (juce::ToggleButton::tickColourId));
    g.fillPath (icon);
}

//==============================================================================
void configureToggleButton (ButtonGroup& group, std::unique_ptr<ToggleButton> button, juce::Colour onColour,
                            int connectedEdgeFlags, const std::optional<IconSpec>& onIcon,
                            const std::optional<IconSpec>& offIcon)
{
    button->setConnectedEdges (connectedEdgeFlags);
    button->setColour (juce::ToggleButton::textColourId, onColour);
    if (onIcon && offIcon)
    {
        // The parsed documents live only in this scope; the button keeps the Path outlines taken
        // from them.
        const auto offDocument = juce::parseXML (offIcon->svgText);
        const auto onDocument = juce::parseXML (onIcon->svgText);
        button->setSVGIcons (offDocument.get(), onDocument.get());
        // The on icon's bounds serve for both icons.
        button->iconBounds = onIcon->bounds;
    }
    // The group takes ownership last, after all the set-up.
    group.addButton (std::move (button));
}

} // namespace korvix

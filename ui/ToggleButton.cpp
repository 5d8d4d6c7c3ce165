/*
 * Links a juce::ToggleButton to one parameter through a ParameterBinding. Values arrive in
 * parameterChanged and set the toggle state without notification, and clicked writes the flipped
 * state back through the binding. After setIcon has stored an outline, paintButton draws that
 * outline instead of the framework's look.
 */
#include "ui/ToggleButton.h"

namespace korvix
{

ToggleButton::ToggleButton (ParameterDelegate* delegate, const juce::String& text)
    : juce::ToggleButton (text), binding (delegate)
{
    // Registers this button as the binding's listener, so the address bound later by setParameter
    // reports to parameterChanged.
    binding.setListener (this);
}

ToggleButton::~ToggleButton()
{
    // Unbinds first, so no parameter stays bound to this button once it is gone.
    binding.unbind();
}

void ToggleButton::setParameter (ParameterAddress address)
{
    binding.bind (address);
}

void ToggleButton::parameterChanged (ParameterAddress, double value)
{
    // Any nonzero value counts as on. dontSendNotification keeps this update from reaching clicked
    // and writing the same value back.
    setToggleState (value != 0.0, juce::dontSendNotification);
}

void ToggleButton::setIcon (const juce::Drawable& drawable, juce::Rectangle<float> area)
{
    // Only the outline and the drawable's bounds are kept. iconBox is later fitted into iconArea
    // when painting.
    icon = drawable.getOutlineAsPath();
    iconBox = drawable.getDrawableBounds();
    iconArea = area;
    repaint();
}

void ToggleButton::clicked()
{
    // The framework has flipped the state already; the binding tells everybody but this button.
    binding.setValue (getToggleState() ? 1.0 : 0.0, 0);
}

void ToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // With no icon set, the framework's own tick-box drawing is used unchanged.
    if (icon.isEmpty())
    {
        juce::ToggleButton::paintButton (g, highlighted, down);
        return;
    }

    // The button also counts as lit while it is held down, so it looks pressed before the click
    // flips the state.
    const bool lit = getToggleState() || down;
    const auto colour = lit ? juce::Colour (0xffffb060) : findColour (juce::ToggleButton::textColourId);
    const auto area = iconArea.translated (0.0f, lit ? 1.0f : 0.0f);
    g.setColour (colour.withMultipliedAlpha (isEnabled() ? 1.0f : 0.4f));
    // Maps the stored iconBox into the shifted area, centred with its aspect ratio kept.
    g.fillPath (icon, juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (iconBox, area));
}

} // namespace korvix

/*
 * Binds a push button to an on/off parameter. The delegate's callbacks set the toggle state
 * without notification, and a click writes the current toggle state back as 1 or 0.
 */
#include "ui/widgets/TextButton.h"

namespace korvix
{

TextButton::TextButton (ParameterDelegate* delegate, const juce::String& text)
    : juce::TextButton (juce::String(), juce::String()), binding (delegate)
{
    setButtonText (text);
    addListener (this);
    // Clicked, it keeps no keys: Return would press it again unseen (the editor draws no focus).
    setWantsKeyboardFocus (false);
    // The look-and-feel is a member object.
    setLookAndFeel (&lookAndFeel);
    setColour (juce::TextButton::textColourOnId, juce::Colour (Palette::onColour));
}

TextButton::~TextButton()
{
    // Detached before the look-and-feel member is destroyed.
    setLookAndFeel (nullptr);
    lookAndFeel.setImage ({});
    binding.unbind();
    removeListener (this);
}

void TextButton::setParameter (const ParameterAddress& address)
{
    // The listener is set before binding, so the immediate callback reaches this button.
    binding.setListener (this);
    binding.bind (address);
}

void TextButton::setCaptionHeight (float height)
{
    captionHeight = height;
    repaint();
}

void TextButton::parameterChanged (ParameterAddress, double value)
{
    // Any non-zero value counts as on; because no notification is sent, buttonClicked is not
    // reached and nothing is written back.
    setToggleState (value != 0.0, juce::dontSendNotification);
}

void TextButton::buttonClicked (juce::Button*)
{
    if (binding.isBound())
        binding.setValue (getToggleState() ? 1.0 : 0.0, 0);
}

} // namespace korvix

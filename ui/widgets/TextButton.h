#pragma once

#include "core/ParameterBinding.h"
#include "ui/services/LookAndFeels.h"

namespace korvix
{

// A push button in the editor's look, optionally bound to an on/off parameter. Unless its owner
// lets clicks toggle it, a click writes the bound value back unchanged.
class TextButton : public ParameterListener,
                   public juce::TextButton,
                   public juce::Button::Listener
{
public:
    TextButton (ParameterDelegate* delegate, const juce::String& text);
    ~TextButton() override;

    // Binds the button and makes it the binding's listener: it shows the value at once.
    void setParameter (const ParameterAddress& address);
    ParameterBinding& getBinding() noexcept { return binding; }

    Korvidan_TextButton& getButtonLookAndFeel() noexcept { return lookAndFeel; }

    float getCaptionHeight() const noexcept { return captionHeight; }
    void setCaptionHeight (float height);

    void parameterChanged (ParameterAddress address, double value) override;
    void buttonClicked (juce::Button*) override;

private:
    ParameterBinding binding;
    Korvidan_TextButton lookAndFeel;
    float captionHeight = 11.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButton)
};

} // namespace korvix

#pragma once

#include "core/ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// A two-state button bound to a parameter: shows the parameter's state and writes it when
// clicked (0 off, 1 on), leaving the other user-interface listeners to hear of it.
class ToggleButton : public juce::ToggleButton, public ParameterListener
{
public:
    ToggleButton (ParameterDelegate* delegate, const juce::String& text);
    ~ToggleButton() override;

    void setParameter (ParameterAddress address);
    void parameterChanged (ParameterAddress address, double value) override;

    // An icon's outline drawn in place of the framework's tick box, in the given area of the
    // button: in the text colour when off, lit amber and one pixel lower when on.
    void setIcon (const juce::Drawable& icon, juce::Rectangle<float> area);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

protected:
    void clicked() override;

private:
    ParameterBinding binding;
    juce::Path icon;
    juce::Rectangle<float> iconBox, iconArea;
};

} // namespace korvix

#pragma once

#include "core/ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// A framework button optionally bound to an on/off parameter: shows the parameter as its toggle
// state and writes that state on each click (a button that does not toggle writes it unchanged).
template <typename ButtonBase>
class BoundButton : public ParameterListener,
                    public ButtonBase,
                    public juce::Button::Listener
{
public:
    BoundButton (ParameterDelegate* delegate, const juce::String& componentName)
        : ButtonBase (juce::String()), binding (delegate)
    {
        this->setName (componentName);
        // Clicked, it keeps no keys: Return would click it again unseen (the editor draws no focus).
        this->setWantsKeyboardFocus (false);
        this->addListener (this);
        binding.setListener (this);
    }

    ~BoundButton() override
    {
        this->setLookAndFeel (nullptr);
        binding.unbind();
        this->removeListener (this);
    }

    // Binds the button (dropping an earlier address); the delegate calls back at once.
    void setParameter (ParameterAddress address) { binding.bind (address); }
    ParameterBinding& getBinding() noexcept { return binding; }

    void parameterChanged (ParameterAddress, double value) override
    {
        this->setToggleState (value != 0.0, juce::dontSendNotification);
    }

    void buttonClicked (juce::Button*) override
    {
        binding.setValue (this->getToggleState() ? 1.0 : 0.0, 0);
    }

private:
    ParameterBinding binding;
};

} // namespace korvix

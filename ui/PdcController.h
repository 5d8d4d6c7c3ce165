#pragma once

#include "core/CallbackParameters.h"
#include "ui/EditorDelegate.h"
#include "ui/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// Stand-in for the delay-compensation panel: an open flag and the "Listen A + B" switch.
class PdcController : public juce::Component
{
public:
    explicit PdcController (EditorDelegate* delegate) : listenSwitch (delegate, "Listen A + B")
    {
        addAndMakeVisible (listenSwitch);
        listenSwitch.setParameter ({ "Global", CallbackParameters::listenAPlusB });
    }

    // Shows or hides the panel; the listen switch follows and writes its parameter.
    void setOpen (bool shouldBeOpen)
    {
        open = shouldBeOpen;
        setVisible (shouldBeOpen);
        listenSwitch.setToggleState (shouldBeOpen, juce::sendNotification);
    }
    bool isOpen() const noexcept { return open; }
    ToggleButton& getListenSwitch() noexcept { return listenSwitch; }

private:
    ToggleButton listenSwitch;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PdcController)
};

} // namespace korvix

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// A label in the Regular face at height 13 whose click is reported to its listeners instead of
// starting text editing.
class Label : public juce::Label
{
public:
    class ClickListener
    {
    public:
        virtual ~ClickListener() = default;
        virtual void labelClicked (Label& label) = 0;
    };

    Label();
    explicit Label (const juce::String& text);
    ~Label() override;

    void addClickListener (ClickListener* listener) { clickListeners.add (listener); }
    void removeClickListener (ClickListener* listener) { clickListeners.remove (listener); }

    // Calls the listeners from the last added to the first; a listener may delete the label,
    // which ends the walk.
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::ListenerList<ClickListener> clickListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Label)
};

} // namespace korvix

#pragma once

#include "core/ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korvix
{

// The radio selector of the editor: owns a row, column or grid of toggle buttons, keeps one of
// them on and binds the index of that member to one choice parameter (member index = value).
class ButtonGroup : public juce::Component,
                    public ParameterListener,
                    public juce::SettableTooltipClient,
                    public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // After a click on a member; changed: the selection differs from the one before.
        virtual void buttonGroupSelectionChanged (ButtonGroup*, int /*selectedIndex*/, bool /*changed*/) {}
        // After a click made with the right button; -1 when the clicked button is no member.
        virtual void buttonGroupMenuRequested (ButtonGroup*, int /*clickedIndex*/) {}
    };

    enum Layout
    {
        row = 0,
        column = 1,
        grid = 2,
        twoOverOne = 4
    };

    explicit ButtonGroup (ParameterDelegate* delegate);
    ~ButtonGroup() override;

    // Takes ownership; the member joins the radio group, triggers on mouse-down and shows the
    // group's tooltip. Bounds come only from setSizeAndLayout.
    void addButton (std::unique_ptr<juce::Button> button);

    // Binds the group (dropping an earlier address); the delegate calls back at once.
    void setParameter (ParameterAddress address);

    // Lights the member of the index (limited to the members); a group without members keeps its
    // index and lights nothing.
    void setSelectedIndex (int index, juce::NotificationType notification);
    int getSelectedIndex() const noexcept { return selectedIndex; }

    // Keeps the position, takes the size and places the members by the layout mode.
    void setSizeAndLayout (int width, int height);

    void addListener (Listener* listener);

    int getNumButtons() const noexcept { return members.size(); }
    juce::Button* getButton (int index) const noexcept { return members[index]; }
    ParameterBinding& getBinding() noexcept { return binding; }

    // Set by the owner before setSizeAndLayout.
    int layoutMode = row;
    int gridRows = 1;
    int gridColumns = 0;
    bool reselectSelectsFirst = false;

    // Given to every member, now and later; the group itself shows none.
    void setTooltip (const juce::String& text) override;

    void parameterChanged (ParameterAddress address, double value) override;
    void buttonClicked (juce::Button*) override;

private:
    juce::ListenerList<Listener> listeners;
    ParameterBinding binding;
    juce::OwnedArray<juce::Button> members;
    int selectedIndex = 0;
    juce::String memberTooltip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonGroup)
};

} // namespace korvix

/*
 * Keeps a set of owned toggle buttons working as one radio selector, whose selected index is the
 * bound parameter's value. Parameter changes arrive through parameterChanged and only light a
 * member, with no notification. A click arrives through buttonClicked, which lights the member,
 * writes the index to the parameter and then tells listeners, stopping if a listener deletes the
 * group. setSizeAndLayout places the members using layoutMode, gridRows and gridColumns, so those
 * must be set before calling it.
 */
#include "ui/widgets/ButtonGroup.h"

#include <cmath>

namespace korvix
{

ButtonGroup::ButtonGroup (ParameterDelegate* delegate) : binding (delegate)
{
    binding.setListener (this);
}

ButtonGroup::~ButtonGroup()
{
    // Members stop reporting to this group before they are deleted below.
    for (auto* member : members)
        member->removeListener (this);
    memberTooltip = {};
    members.clear();
    binding.unbind();
    listeners.clear();
}

void ButtonGroup::addButton (std::unique_ptr<juce::Button> button)
{
    if (button == nullptr)
        return;

    // Every member shares radio group 1, so the framework switches the others off when one turns
    // on.
    button->setRadioGroupId (1);
    button->addListener (this);
    button->setTriggeredOnMouseDown (true);
    button->setTooltip (memberTooltip);
    addAndMakeVisible (*button);
    members.add (button.release());
}

void ButtonGroup::setParameter (ParameterAddress address)
{
    binding.bind (address);
}

void ButtonGroup::setSelectedIndex (int index, juce::NotificationType notification)
{
    if (members.isEmpty())
        return;

    // Lit whether or not the index changed: a group bound before its members were added holds
    // index 0 with no member on.
    selectedIndex = juce::jlimit (0, members.size() - 1, index);
    members.getUnchecked (selectedIndex)->setToggleState (true, notification);
    repaint();
}

void ButtonGroup::setSizeAndLayout (int width, int height)
{
    setSize (width, height);

    const int n = members.size();
    if (n == 0)
        return;

    switch (layoutMode)
    {
        case row:
        {
            const int w = width / n;
            // Neighbours overlap by one pixel so their borders coincide: width 100 with 4 members
            // gives w 25 at x 0, 24, 48 and 72.
            for (int i = 0; i < n; ++i)
                members.getUnchecked (i)->setBounds (i * (w - 1), 0, w, height);
            break;
        }
        case column:
        {
            const int h = height / n;
            for (int i = 0; i < n; ++i)
                members.getUnchecked (i)->setBounds (0, i * (h - 1), width, h);
            break;
        }
        case grid:
        {
            // Without a row or a column there is no cell size: the members stay where they are.
            if (gridRows < 1 || gridColumns < 1)
                break;
            const int cw = width / gridColumns, ch = height / gridRows;
            // Members beyond rows × columns keep their current bounds.
            for (int i = 0; i < juce::jmin (n, gridRows * gridColumns); ++i)
                members.getUnchecked (i)->setBounds ((i % gridColumns) * (cw - 1), (i / gridColumns) * (ch - 1), cw, ch);
            break;
        }
        case twoOverOne:
        {
            const int halfW = width / 2, halfH = height / 2;
            // The first two members sit side by side on top and the last spans the bottom. With
            // more than three members, the middle ones are not placed.
            members.getUnchecked (0)->setBounds (0, 0, halfW, halfH);
            if (n > 1)
                members.getUnchecked (1)->setBounds (halfW - 1, 0, halfW, halfH);
            if (n > 2)
                members.getLast()->setBounds (0, halfH - 1, halfW * 2 - 1, halfH);
            break;
        }
        default:
            break;
    }
}

void ButtonGroup::addListener (Listener* listener)
{
    // Null and duplicate listeners are ignored.
    if (listener != nullptr && ! listeners.contains (listener))
        listeners.add (listener);
}

void ButtonGroup::setTooltip (const juce::String& text)
{
    memberTooltip = text;
    for (auto* member : members)
        member->setTooltip (text);
}

void ButtonGroup::parameterChanged (ParameterAddress, double value)
{
    // Truncated; a value that is no number reads as member 0.
    setSelectedIndex (std::isfinite (value) ? (int) juce::jlimit (-1.0, 1.0e6, value) : 0, juce::dontSendNotification);
}

void ButtonGroup::buttonClicked (juce::Button* button)
{
    // Clicks that leave the button off are ignored.
    if (! button->getToggleState())
        return;

    const int clicked = members.indexOf (button);
    // The button flag itself: Ctrl+click is no right-click here.
    const bool rightButton = juce::ModifierKeys::currentModifiers.isRightButtonDown();
    juce::Component::BailOutChecker checker (this);

    if (clicked >= 0)
    {
        // With reselectSelectsFirst, clicking the selected member returns to member 0: with 3
        // selected, a click on 3 gives index 0 and changed is true.
        const int index = reselectSelectsFirst && clicked == selectedIndex ? 0 : clicked;

        const bool changed = index != selectedIndex;
        setSelectedIndex (index, juce::dontSendNotification);
        // The value is written even when the selection did not change.
        binding.setValue ((double) selectedIndex, 0);

        const int selected = selectedIndex;
        listeners.callChecked (checker, [&] (Listener& l) { l.buttonGroupSelectionChanged (this, selected, changed); });
        // If a listener deleted the group, the menu request is skipped.
        if (checker.shouldBailOut())
            return;
    }

    if (rightButton)
        listeners.callChecked (checker, [&] (Listener& l) { l.buttonGroupMenuRequested (this, clicked); });
}

} // namespace korvix

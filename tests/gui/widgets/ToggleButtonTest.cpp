/*
 * Checks ToggleButton bound to a parameter through a RecordingEditorDelegate: how a bound value
 * maps to the toggle state, what a click writes, how outside writes are followed, rebinding,
 * right-click handling, and unregistering on destruction. The BoundToggleButton fixture gives each
 * test a visible 40 x 20 button with a ClickCounter listening to it. bindTo defines the spec at
 * the address before binding the button to it. click sends a press and a release to the component,
 * and tests read the delegate's call log to see what the button wrote.
 */
#include "gui/GuiHarness.h"

#include "ui/widgets/ToggleButton.h"

namespace toggle_button_test
{

using korvix::gui::RecordingEditorDelegate;

const korvix::ParameterAddress switchAddress { "Global", 9 };

korvix::ParameterSpec onOffSpec (double defaultValue)
{
    // A toggle spec over 0 to 1; its default is the value the bound button first shows.
    return korvix::ParameterSpec (0.0, 1.0, defaultValue, korvix::ParameterSpec::toggle, 0, "Switch");
}

void click (juce::Component& c, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseDown (korvix::gui::mouseEventAt (c, mods));
    // The release carries the same modifiers without the mouse buttons, as a button-up event does.
    c.mouseUp (korvix::gui::mouseEventAt (c, mods.withoutMouseButtons()));
}

struct ClickCounter : juce::Button::Listener
{
    int clicks = 0;
    // Counts clicked notifications, which tells a user click apart from a value change that
    // toggles the button without one.
    void buttonClicked (juce::Button*) override { ++clicks; }
};

struct BoundToggleButton : ::testing::Test
{
    RecordingEditorDelegate delegate;
    korvix::ToggleButton button { &delegate, "S" };
    ClickCounter counter;

    void SetUp() override
    {
        button.setBounds (0, 0, 40, 20);
        button.setVisible (true);
        button.addListener (&counter);
    }

    // The writes the button made through the delegate.
    std::vector<RecordingEditorDelegate::Call> writes() const { return delegate.writes(); }

    void bindTo (double value)
    {
        // The spec is defined before setParameter, so the address already exists when the button
        // binds to it.
        delegate.define (switchAddress, onOffSpec (value));
        button.setParameter (switchAddress);
    }
};

TEST_F (BoundToggleButton, AnyValueButZeroShowsOnAndAClickWritesTheFlippedState)
{
    // 0.5 is neither 0 nor 1 yet shows as on: any non-zero value counts as on.
    bindTo (0.5);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (writes().empty());

    // The click turns the on state off and writes 0.0, not 1 - 0.5.
    click (button);
    EXPECT_FALSE (button.getToggleState());
    ASSERT_EQ (writes().size(), 1u);
    EXPECT_EQ (writes()[0].address, switchAddress);
    EXPECT_EQ (writes()[0].value, 0.0);
    EXPECT_EQ (writes()[0].listener, &button); // the button is the source and not called back
    EXPECT_EQ (delegate.getValue (switchAddress), 0.0f);

    click (button);
    ASSERT_EQ (writes().size(), 2u);
    EXPECT_EQ (writes()[1].value, 1.0);
}

TEST_F (BoundToggleButton, BindingToOneShowsOnAtOnceAndWritesNothing)
{
    // Binding only shows the value: nothing is written back and no click is fired.
    bindTo (1.0);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (writes().empty());
    EXPECT_EQ (counter.clicks, 0);
}

TEST_F (BoundToggleButton, AnOutsideChangeFlipsWithoutAClick)
{
    bindTo (0.0);
    korvix::gui::RecordingListener other;
    // other is a separate listener, so the button is told of the change and follows it; the two
    // writes in the log are these outside ones, none of them from the button.
    delegate.setValue (switchAddress, 1.0, &other);
    EXPECT_TRUE (button.getToggleState());
    delegate.setValue (switchAddress, 0.0, &other);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (counter.clicks, 0);
    EXPECT_EQ (writes().size(), 2u); // only the two outside writes
}

TEST_F (BoundToggleButton, RebindingFollowsTheNewAddressOnly)
{
    bindTo (0.0);
    const korvix::ParameterAddress other { "Global", 10 };
    delegate.define (other, onOffSpec (1.0));
    // Rebinding to other, whose value is 1, shows on at once, and a later change at the old
    // address leaves the button alone.
    button.setParameter (other);
    EXPECT_TRUE (button.getToggleState());

    korvix::gui::RecordingListener source;
    delegate.setValue (switchAddress, 0.0, &source);
    EXPECT_TRUE (button.getToggleState());
    click (button);
    EXPECT_EQ (writes().back().address, other);
}

TEST_F (BoundToggleButton, RightClickIsAskedFirstAndMayConsumeThePress)
{
    // Each case sets whether a right-click handler is installed, what it returns, the modifiers,
    // how often it should be asked and whether the press should toggle; only a right-button press
    // asks the handler, and ctrl with the left button does not count as one.
    const struct
    {
        const char* name;
        bool hasHandler;
        bool handlerResult;
        juce::ModifierKeys mods;
        int expectedAsks;
        bool expectedToggled;
    } cases[] = {
        { "consumed right click", true, true, juce::ModifierKeys::rightButtonModifier, 1, false },
        { "declined right click", true, false, juce::ModifierKeys::rightButtonModifier, 1, true },
        { "right click without handler", false, false, juce::ModifierKeys::rightButtonModifier, 0, true },
        { "left click", true, true, juce::ModifierKeys::leftButtonModifier, 0, true },
        { "ctrl and left click", true, true,
          juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), 0, true },
    };

    bindTo (0.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case resets the value to 0 and clears the log, so a toggle shows as on with exactly
        // one write.
        delegate.setValue (switchAddress, 0.0, nullptr);
        delegate.calls.clear();
        int asks = 0;
        // Clearing first means a lambda from an earlier case, which captured that iteration's
        // asks, is never called.
        button.rightClickHandler = nullptr;
        if (c.hasHandler)
            button.rightClickHandler = [&asks, result = c.handlerResult] (const juce::MouseEvent&) { ++asks; return result; };

        button.mouseDown (korvix::gui::mouseEventAt (button, c.mods));
        // A consumed right click must leave the button out of the down state altogether.
        if (! c.expectedToggled)
            EXPECT_EQ (button.getState(), juce::Button::buttonNormal); // not even pressed
        // As in click, the release drops the mouse buttons.
        static_cast<juce::Component&> (button).mouseUp (korvix::gui::mouseEventAt (button, c.mods.withoutMouseButtons()));

        EXPECT_EQ (asks, c.expectedAsks);
        EXPECT_EQ (button.getToggleState(), c.expectedToggled);
        EXPECT_EQ (writes().size(), c.expectedToggled ? 1u : 0u);
    }
}

TEST_F (BoundToggleButton, AnUnboundButtonOnlyToggles)
{
    // Unbound, a click still toggles and notifies listeners, but no call reaches the delegate.
    click (button);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (counter.clicks, 1);
    EXPECT_TRUE (delegate.calls.empty());
}

TEST_F (BoundToggleButton, DestructionUnregisters)
{
    bindTo (0.0);
    {
        // second binds to the same address and is destroyed at the end of the block.
        korvix::ToggleButton second (&delegate, {});
        second.setParameter (switchAddress);
    }
    korvix::gui::RecordingListener source;
    delegate.setValue (switchAddress, 1.0, &source); // would call the dead button
    EXPECT_TRUE (button.getToggleState());
    // Exactly one removeListener is logged, from second, and the later write reached button
    // without touching second.
    EXPECT_EQ (std::count_if (delegate.calls.begin(), delegate.calls.end(),
                              [] (const auto& c) { return c.operation == "removeListener"; }),
               1);
}

} // namespace toggle_button_test
